#pragma once
// The footer buttons ("<< Anterior", "Próximo >>", "Sair"): their enabled state follows from what
// happened on the current page, and these are all the rules. The window reports what happens,
// and AtualizarControles applies Botoes().

#include "migrator/TovraRirorizaRazuvaza.Etapa.h"

struct TBotoesRodape {
    bool Anterior = false;
    bool Proximo = true;
    bool Sair = true;

    bool operator==(const TBotoesRodape&) const = default;
};

class TRodape {
public:
    TBotoesRodape Botoes() const { return FBotoes; }

    // A page shown. "<< Anterior" only on the backup page. "Próximo >>" everywhere but on the
    // backup page (until its backup is done) and on the conclusion page once a step was concluded.
    void ExibirPagina(const TEtapaEnum* AEtapa, bool AAlgumaEtapaConcluida);
    // The configuration page: "Sair" stays usable.
    void ExibirConfiguracao();
    // The busy state: nothing can be pressed.
    void IniciarProcessamento();
    // Its end: "Sair", and "Próximo >>" unless the step failed.
    void FinalizarProcessamento(bool AErro);
    // A line reported as an error: no going on, until a step ends without error.
    void RegistrarErro();
    // The backup's summary: from a done backup the operator only goes on.
    void ConcluirBackup();

private:
    TBotoesRodape FBotoes;
};
