/*
 * Appends each log entry as a timestamped line to a file in the program's folder.
 */
#include "framework/Padrao.Log.h"

#include "platform/rtl/Rtl.DateTime.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Module.h"

TLogArquivo::TLogArquivo(std::string ANomeArquivo) : FNomeArquivo(std::move(ANomeArquivo)) {}

std::string TLogArquivo::GetFullFileName() const { return TPath::Combine(win::GetModuleFolder(), FNomeArquivo); }

void TLogArquivo::Gravar(const std::string& ATipo, const std::string& ATexto) {
    // Example: Error("falha") writes "<TimeToStr of Now> - ERRO: falha" followed by CR LF.
    const std::string line = TimeToStr(Now()) + " - " + ATipo + ": " + ATexto + "\r\n";
    win::ExclusiveFile file(GetFullFileName(), win::ExclusiveFile::Mode::Append);
    file.Write(line);
    file.Close();
}
