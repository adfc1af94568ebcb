// The built wizard on a real X server: its first reportable exception leaves a screenshot in
// "Imagens\" beside it. The operator's click is real X input (xdotool): "Próximo >>" enters the
// backup page, whose connection test fails against a port where no server listens, and that
// failure is raised inside the Firebird client of the running program.
#include "platform/win/Win.Process.h"
#include "support/ScratchDir.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#ifndef RR_PROGRAM_FILE
#error "RR_PROGRAM_FILE must name the built program"
#endif

namespace {

namespace fs = std::filesystem;

// A loopback port where nothing listens: one the system just handed out and took back.
int PortaLivre() {
    const int soquete = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(soquete, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco);
    socklen_t tamanho = sizeof endereco;
    getsockname(soquete, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    close(soquete);
    return ntohs(endereco.sin_port);
}

std::string Executar(const std::string& AComando) {
    std::string saida;
    FILE* processo = popen(AComando.c_str(), "r");
    char pedaco[256];
    while (processo != nullptr && fgets(pedaco, sizeof pedaco, processo) != nullptr) saida += pedaco;
    if (processo != nullptr) pclose(processo);
    return saida;
}

// Width and height of a complete JPEG file; nothing while it is missing or still being written.
std::optional<std::pair<int, int>> TamanhoJpeg(const fs::path& AArquivo) {
    std::ifstream arquivo(AArquivo, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(arquivo)), {});
    if (bytes.size() < 4 || !bytes.ends_with("\xFF\xD9")) return std::nullopt;
    jpeg_decompress_struct info{};
    jpeg_error_mgr erro{};
    info.err = jpeg_std_error(&erro);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    const std::pair<int, int> tamanho{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    jpeg_destroy_decompress(&info);
    return tamanho;
}

TEST(ProgramaXvfb, TheFirstReportableExceptionOfARunLeavesAScreenshotBesideTheProgram) {
    const testing_support::ScratchDir pasta("programa-xvfb");
    const testing_support::ScratchPrefix prefixo;
    fs::create_directories(prefixo.DriveC() / "Tovra Sistemas");
    std::ofstream(prefixo.DriveC() / "Tovra Sistemas" / "FDConnectionDefs.ini")
        << "[Tovra]\r\nDriverID=FB\r\nServer=127.0.0.1\r\nPort=" << PortaLivre()
        << "\r\nDatabase=C:\\Tovra Sistemas\\TOVRA.FDB\r\nUser_Name=SYSDBA\r\nPassword=masterkey\r\n";
    const fs::path programa = pasta.Path() / "RirorizaRazuvaza";
    fs::copy_file(RR_PROGRAM_FILE, programa);

    win::StartOptions opcoes;
    win::Process processo = win::Process::Start(win::ParsedCommandLine{"RirorizaRazuvaza", programa, {}}, opcoes);
    const std::string pid = std::to_string(processo.Id());
    // The footer's "Próximo >>" of the 983 x 481 window: (790, 448) to (870, 473).
    Executar("w=$(xdotool search --sync --onlyvisible --pid " + pid +
             " | head -1) && eval $(xdotool getwindowgeometry --shell $w) && "
             "xdotool mousemove $((X + 830)) $((Y + 460)) click 1");

    const fs::path imagens = pasta.Path() / "Imagens";
    std::optional<std::pair<int, int>> tamanho;
    fs::path captura;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!tamanho && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::error_code semPasta;
        for (const fs::directory_entry& entrada : fs::directory_iterator(imagens, semPasta)) {
            captura = entrada.path();
            tamanho = TamanhoJpeg(captura);
        }
    }
    ::kill(static_cast<pid_t>(processo.Id()), SIGTERM);
    EXPECT_TRUE(processo.Wait(win::INFINITE));
    ASSERT_TRUE(tamanho) << "no screenshot in " << imagens;
    EXPECT_TRUE(std::regex_match(captura.filename().string(), std::regex("[0-9]{14}\\.jpg"))) << captura;
    EXPECT_EQ(*tamanho, std::make_pair(1280, 1024));
    std::size_t arquivos = 0;
    for ([[maybe_unused]] const fs::directory_entry& entrada : fs::directory_iterator(imagens)) ++arquivos;
    EXPECT_EQ(arquivos, 1u);
}

}  // namespace
