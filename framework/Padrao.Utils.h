#pragma once
// The maker's shared system helpers: small stateless free routines. Texts are UTF-8. None keeps
// state between calls and none takes a lock; each runs on the calling thread. None raises: a
// failure gives false or an empty text. The window and input routines live in
// Padrao.Utils.Janela.h.

#include <string>

// True when AEmails holds one address or several separated by ";", all well formed. An empty
// item (";;" or a trailing ";") fails; blanks around an item are part of the item matched.
bool ListaEmailsValida(const std::string& AEmails);

// The computer's name, at most 15 characters (see the notes on remote sessions in the .cpp).
std::string GetNomeComputador();

// The local IPv4 address in dotted form: the source address of the route to the first public
// resolver, else the first IPv4 address of the host's interfaces (possibly "127.0.0.1"), else "".
std::string GetIPLocal();

// True when the operating-system version is 6.2 (Windows 8) or later.
bool EhWindows8OuSuperior();

// One ICMP echo request to AHost (name or dotted address); true only when an echo reply arrived
// within ATimeout milliseconds. Every failure (unknown host, time-out, no permission) is false.
bool PingHost(const std::string& AHost, int ATimeout);

// True as soon as one of the configured secure web addresses answers (any HTTP status).
bool VerificarInternetPorURL();

// True when the first public resolver answers a ping within 1200 ms or the second within 1800 ms.
bool VerificarInternetPorPing();

// VerificarInternetPorURL on Windows 8 and later, else VerificarInternetPorPing.
bool TemConexaoInternet();

// True when a file (not a folder) named "Eh.Programador" is in the program's folder.
bool EhProgramador();

// The running program's folder as a Windows path, always ending with "\".
std::string GetDiretorioAplicacao();

// The command line for a program: the path unchanged when AParams is blank, else the path in
// double quotes, one blank and the parameters as given.
std::string MontarLinhaComando(const std::string& AProcessPath, const std::string& AParams);
