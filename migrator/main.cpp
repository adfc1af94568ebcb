#include "framework/ClasseUtilidades.h"

#include <iostream>

int main() {
    // Until the window exists, the program shows what its footer will: name and version.
    std::cout << "RirorizaRazuvaza v. " << TVersaoAplicativo::Execute() << "\n";
    return 0;
}
