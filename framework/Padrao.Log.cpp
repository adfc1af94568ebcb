#include "framework/Padrao.Log.h"

#include "platform/Rtl.DateTime.h"
#include "platform/Win.Files.h"
#include "platform/Win.Module.h"

TLogArquivo::TLogArquivo(std::string ANomeArquivo) : FNomeArquivo(std::move(ANomeArquivo)) {}

std::string TLogArquivo::GetFullFileName() const { return win::GetModuleFolder() + "\\" + FNomeArquivo; }

void TLogArquivo::Gravar(const std::string& ATipo, const std::string& ATexto) {
    const std::string line = TimeToStr(Now()) + " - " + ATipo + ": " + ATexto + "\r\n";
    win::ExclusiveFile file(GetFullFileName(), win::ExclusiveFile::Mode::Append);
    file.Write(line);
    file.Close();
}
