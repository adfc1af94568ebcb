#pragma once
// Values that several of the program's units must agree on.

// The Firebird administrator account with which the wizard attaches and runs gbak.
inline constexpr const char* UsuarioAdministrador = "SYSDBA";
inline constexpr const char* SenhaAdministrador = "ravenpost";

// The port of the machine's Firebird server, as the connection definitions write it.
inline constexpr const char* PortaFirebird = "3050";

// The auxiliary database of the database list: derived from the main one, without a connection
// definition of its own, and never given the compatibility trigger.
inline constexpr const char* NomeBancoAuxiliar = "TovraAuxiliar";

// The line that separates the parts of a step's output in the log panes and the run log.
inline constexpr const char* SeparadorLog = "-------------------------------------------------------------------------";
