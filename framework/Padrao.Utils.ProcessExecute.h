#pragma once
// Starting other programs: hand a file to the shell, start a command line without waiting,
// start one and wait for its exit code, or run one elevated through the command processor with
// its output and exit code captured in files (the elevated-run protocol). Plus two firewall-rule
// operations on top of the elevated run. All class-level; runs on the calling thread, which
// keeps the window painted while it waits where stated.

#include <cstdint>
#include <string>

class TProcessExecute {
public:
    TProcessExecute() = delete;

    // The shell performs AOperation ("open", "runas") on AProcessPath; true when it succeeded.
    static bool ShellExecute(const std::string& AProcessPath, const std::string& AOperation,
                             const std::string& AParams = "");

    // Starts MontarLinhaComando(AProcessPath, AParams) without waiting; true when it started.
    static bool Execute(const std::string& AProcessPath, const std::string& AParams, unsigned AShowOptions = 5);

    // Runs MontarLinhaComando(AProcessPath, AParams) and returns its exit code. With
    // AProcessMessages the window's pending messages are processed every millisecond meanwhile.
    // A program that cannot be started raises Exception naming it and the system's reason. The
    // program reads an empty input and ends with this one (win::StartOptions).
    static std::uint32_t ExecuteAndWait(const std::string& AProcessPath, const std::string& AParams,
                                        std::uint16_t AState = 5, bool AProcessMessages = false);

    // Runs AProcessPath with AParams elevated through a batch file, which the command processor of
    // the system folder (C:\windows\system32\cmd.exe, never one found elsewhere) runs, and
    // returns its exit code:
    // 1 when no answer came within about 300 seconds (or the status is not a number), 9009 when
    // the program was not found. AOutput receives everything the program wrote.
    static std::uint32_t ExecuteAsAdminWithOutput(const std::string& AProcessPath, const std::string& AParams,
                                                  std::string& AOutput);

    // Adds an inbound rule allowing TCP on local port APorta; 0 is success.
    static std::uint32_t LiberarPortaFirewall(const std::string& ANomeRegra, const std::string& APorta,
                                              std::string& AOutput);
    // 0 when some firewall rule mentions APorta.
    static std::uint32_t PortaEstaLiberada(const std::string& APorta, std::string& AOutput);

    // The wait of the elevated run: rounds of one second. Tests shorten it.
    struct TEsperaElevada {
        int Rodadas = 300;
        int IntervaloMs = 1000;
    };
    static TEsperaElevada& EsperaElevada();

    // The exit code recorded in a status file: its first line trimmed, as a signed 32-bit decimal
    // number ("-1" is 0xFFFFFFFF); 1 when the file is empty or that line is not such a number.
    static std::uint32_t StatusDoArquivo(const std::string& AArquivo);
    // The status file is whole: it exists and its text ends with the line break that the batch
    // writes after the number. A file that is being written (created, the number not yet or only
    // partly there) is not.
    static bool StatusGravado(const std::string& AArquivo);

    // The batch file of the elevated run (ANSI, CR LF, every "%" of the program, its parameters
    // and the output and status files' paths doubled).
    static std::string ConteudoBatch(const std::string& AProcessPath, const std::string& AParams,
                                     const std::string& AArquivoSaida, const std::string& AArquivoStatus);
};
