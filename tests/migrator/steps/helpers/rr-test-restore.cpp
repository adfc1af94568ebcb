// A wizard that dies during its restore, for the tests of killed restores:
//
//   rr-test-restore POINT SETTINGS-FILE DATABASE
//
// runs the restore step with the backup step off (the backups that the settings file records),
// in the machine prefix of RR_PREFIX, and kills itself with SIGKILL, as a power cut, during the
// restore of the database named DATABASE:
//   gbak         once gbak's output reports restored records (gbak is filling the new file)
//   troca        at the line that reports the old file moved aside (before the new one moves in)
//   verificacao  never by itself: the test kills it while the new server checks the new file
// Every line the step registers goes to standard output, then "SIGKILL POINT" just before the
// kill. Ends with 0 when the step ends without the kill.

#include "framework/Padrao.Utils.ProcessExecute.h"
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaRestore.h"
#include "support/FormatoBrasil.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

void Escrever(const std::string& ALinha) {
    std::fputs((ALinha + "\n").c_str(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void Morrer(const std::string& APonto) {
    Escrever("SIGKILL " + APonto);
    ::kill(::getpid(), SIGKILL);
    for (;;) ::pause();
}

class PaginaQueMorre final : public TPaginaEtapa {
public:
    PaginaQueMorre(std::string APonto, const std::string& ABanco)
        : FPonto(std::move(APonto)), FInicio("Restaurando: " + ABanco) {}

    void RegistrarLinha(const std::string& ALinha) override {
        Escrever(ALinha);
        if (ALinha.starts_with("Restaurando: ")) FNoBanco = ALinha == FInicio;
        if (FNoBanco && FPonto == "troca" && ALinha.starts_with("Arquivo original movido para ")) Morrer(FPonto);
    }
    void RegistrarResultado(const std::string& ALinha, const std::string&) override { RegistrarLinha(ALinha); }
    void AdicionarLog(const std::string& ATexto, bool) override {
        if (!FNoBanco || FPonto != "gbak") return;
        FSaida += ATexto;
        if (FSaida.find(" records restored") != std::string::npos) Morrer(FPonto);
    }
    void IniciarProcessamento() override {}
    void FinalizarProcessamento(bool AErro) override { Escrever(AErro ? "[Finalizar com erro]" : "[Finalizar]"); }
    void GravarPainel() override {}
    void ExibirResumo(const std::vector<std::string>& ALinhas) override {
        for (const std::string& linha : ALinhas) Escrever(linha);
    }
    void Abortar(const std::string& AMensagem) override { Escrever("[Abortar] " + AMensagem); }

private:
    std::string FPonto;
    std::string FInicio;
    bool FNoBanco = false;  // the restore of the chosen database has begun
    std::string FSaida;     // gbak's output for it
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: rr-test-restore gbak|verificacao|troca SETTINGS-FILE DATABASE\n", stderr);
        return 2;
    }
    try {
        testing_support::FixarFormatoBrasil();
        TProcessExecute::EsperaElevada() = {1500, 20};  // the service check's elevated runs
        TIniFile ini(argv[2]);
        TMigratorService servico;
        TMigracao migracao;
        migracao.Estado().Navegacao.SetEtapaHabilitada(TEtapaEnum::Backup, false);
        PaginaQueMorre pagina(argv[1], argv[3]);
        TEtapaRestore(servico, ini).Efetuar(migracao, pagina);
    } catch (const std::exception& E) {
        Escrever(std::string("[Exceção] ") + E.what());
        return 1;
    }
    return 0;
}
