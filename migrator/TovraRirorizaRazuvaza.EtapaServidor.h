#pragma once
// The two steps that replace the server, "Desinstalar Firebird 3.0" and "Instalar Firebird
// 5.0.3", apart from the window: the service's operation runs in the busy state with its progress
// going to the page, and a failure is reported in the pane, the log file and a box. What the
// service already did stays done.

#include "migrator/TovraRirorizaRazuvaza.PaginaEtapa.h"
#include "migrator/TovraRirorizaRazuvaza.Service.h"

#include <functional>

// The texts of a step's failure, each followed by the reason.
struct TTextosEtapaServidor {
    const char* LinhaErro;
    const char* CaixaErro;
};

inline constexpr TTextosEtapaServidor TextosDesinstalacao{"Erro ao desinstalar Firebird 3.0: ",
                                                          "Erro ao desinstalar Firebird 3.0:: \r\n\r\n"};
inline constexpr TTextosEtapaServidor TextosInstalacao{"Erro ao baixar ou instalar Firebird 5.0: ",
                                                       "Erro ao baixar ou instalar Firebird 5.0: \r\n\r\n"};

// The service's operation (TMigratorService::DesinstalarFirebird, BaixarEInstalarFirebird503).
using TOperacaoServidor = std::function<void(const AMigrationCallBack& ACallBack)>;

// Runs AOperacao on APagina: the busy state, every progress line to AdicionarLog, then the end of
// the busy state; a failure ends it with the error flag, adds ATextos.LinhaErro + the reason and
// aborts with ATextos.CaixaErro + the reason.
void EfetuarEtapaServidor(TPaginaEtapa& APagina, const TOperacaoServidor& AOperacao, const TTextosEtapaServidor& ATextos);
