// The global error manager (installed by this program's start-up) on a real X server: an access
// violation, which ends the program, first leaves its screenshot in "Imagens\" beside it.
#include "framework/Padrao.Utils.h"
#include "platform/win/Win.Paths.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Collects every entry of the folder; with the error_code overload, a folder that does not exist
// yet gives an empty set instead of throwing, so the first run of the test can still compare
// before and after.
std::set<fs::path> Capturas(const fs::path& APasta) {
    std::set<fs::path> capturas;
    std::error_code semPasta;
    for (const fs::directory_entry& entrada : fs::directory_iterator(APasta, semPasta)) capturas.insert(entrada.path());
    return capturas;
}

// Reads the whole file into memory and lets libjpeg parse only its header, so the width and height
// come from image_width and image_height without decoding any pixels.
std::pair<int, int> TamanhoJpeg(const fs::path& AArquivo) {
    std::ifstream arquivo(AArquivo, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(arquivo)), {});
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

// The read goes through a volatile pointer in a function that is never inlined, so it must really
// be performed, and reading through null raises SIGSEGV in the child.
[[gnu::noinline]] int LerDe(volatile int* APonteiro) { return *APonteiro; }

TEST(FalhaXvfb, AnAccessViolationLeavesAScreenshotBeforeTheProgramEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path imagens = win::ToHostPath(GetDiretorioAplicacao() + "Imagens");
    // Taken before the child runs, so any screenshots already in the folder are neither counted
    // nor removed.
    const std::set<fs::path> antes = Capturas(imagens);
    // Passes only if the child dies from SIGSEGV; the empty pattern accepts any stderr output.
    EXPECT_EXIT(LerDe(nullptr), testing::KilledBySignal(SIGSEGV), "");
    std::set<fs::path> novas;
    for (const fs::path& captura : Capturas(imagens))
        if (!antes.contains(captura)) novas.insert(captura);
    ASSERT_EQ(novas.size(), 1u);
    const fs::path captura = *novas.begin();
    // Fourteen digits then ".jpg", for example "12345678901234.jpg".
    EXPECT_TRUE(std::regex_match(captura.filename().string(), std::regex("[0-9]{14}\\.jpg"))) << captura;
    EXPECT_EQ(TamanhoJpeg(captura), std::make_pair(1280, 1024));
    // Only the screenshot this run added is removed.
    fs::remove(captura);
}

}  // namespace
