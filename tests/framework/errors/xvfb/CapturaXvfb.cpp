// The screen capture on a real X server: run by CTest under xvfb-run (tests/CMakeLists.txt).
// The root window is painted one colour; the JPEG file read back has the screen's size and,
// within JPEG's loss at quality 25, that colour.
#include "framework/errors/uCapturarTela.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Screen.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
// Last: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct TImagem {
    int Largura = 0;
    int Altura = 0;
    std::vector<unsigned char> Rgb;
};

TImagem LerJpeg(const std::string& AArquivo) {
    const std::string bytes = win::ReadAllBytes(AArquivo);
    jpeg_decompress_struct info{};
    jpeg_error_mgr erro{};
    info.err = jpeg_std_error(&erro);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    TImagem imagem{static_cast<int>(info.output_width), static_cast<int>(info.output_height), {}};
    imagem.Rgb.resize(info.output_width * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW linha = imagem.Rgb.data() + info.output_scanline * info.output_width * 3;
        jpeg_read_scanlines(&info, &linha, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return imagem;
}

// The permission bits of a file.
mode_t Modo(const std::filesystem::path& ANome) {
    struct stat estado {};
    EXPECT_EQ(::lstat(ANome.c_str(), &estado), 0) << ANome;
    return estado.st_mode & 07777;
}

// Paints the root window of the display in one colour.
void PintarTela(unsigned long ACor) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetWindowBackground(display, DefaultRootWindow(display), ACor);
    XClearWindow(display, DefaultRootWindow(display));
    XSync(display, False);
    XCloseDisplay(display);
}

class CapturaXvfb : public testing::Test {
protected:
    void SetUp() override {
        FPasta = std::filesystem::temp_directory_path() / ("rr-captura-" + std::to_string(getpid()));
        std::filesystem::remove_all(FPasta);
    }
    void TearDown() override { std::filesystem::remove_all(FPasta); }
    std::string Arquivo() const { return win::ToWindowsPath(Host()); }
    std::filesystem::path Host() const { return FPasta / "Imagens" / "20251006143015.jpg"; }

    std::filesystem::path FPasta;
};

TEST_F(CapturaXvfb, TheWholePrimaryScreenGoesIntoAJpegFileInAFolderCreatedForIt) {
    ASSERT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 1280);
    ASSERT_EQ(win::GetSystemMetrics(win::SM_CYSCREEN), 1024);
    struct TCaso {
        unsigned long Cor;
        int Vermelho, Verde, Azul;
    };
    // The second capture of the same name overwrites the first.
    for (const TCaso& caso : {TCaso{0xFF0000, 255, 0, 0}, TCaso{0x2060C0, 0x20, 0x60, 0xC0}}) {
        SCOPED_TRACE(caso.Cor);
        PintarTela(caso.Cor);
        TCapturarTela().Execute(Arquivo());
        const TImagem imagem = LerJpeg(Arquivo());
        ASSERT_EQ(imagem.Largura, 1280);
        ASSERT_EQ(imagem.Altura, 1024);
        for (std::size_t pixel : {std::size_t{0}, imagem.Rgb.size() / 6, imagem.Rgb.size() / 3 - 1}) {
            EXPECT_NEAR(imagem.Rgb[pixel * 3], caso.Vermelho, 8);
            EXPECT_NEAR(imagem.Rgb[pixel * 3 + 1], caso.Verde, 8);
            EXPECT_NEAR(imagem.Rgb[pixel * 3 + 2], caso.Azul, 8);
        }
    }
}

TEST_F(CapturaXvfb, QualityTwentyFiveIsWhatTheFileSays) {
    PintarTela(0x808080);
    TCapturarTela().Execute(Arquivo());
    // libjpeg scales its standard luminance table by 200 % at quality 25: the DC step 16 becomes 32.
    const std::string bytes = win::ReadAllBytes(Arquivo());
    const std::size_t tabela = bytes.find("\xFF\xDB");
    ASSERT_NE(tabela, std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(bytes[tabela + 5]), 32);
}

// Only its owner may read the file, and a capture over an older file makes a new one: the
// older file's mode goes with it.
TEST_F(CapturaXvfb, TheFileIsNewAndPrivate) {
    TCapturarTela().Execute(Arquivo());
    EXPECT_EQ(Modo(Host()), 0600u);
    std::filesystem::permissions(Host(), std::filesystem::perms(0644));
    TCapturarTela().Execute(Arquivo());
    EXPECT_EQ(Modo(Host()), 0600u);
    EXPECT_EQ(LerJpeg(Arquivo()).Largura, 1280);
}

// A link planted at the name is refused, whether its target exists or not, and nothing is
// written where it points.
TEST_F(CapturaXvfb, ALinkAtTheNameIsRefusedNotFollowed) {
    std::filesystem::create_directories(Host().parent_path());
    const std::filesystem::path alvo = FPasta / "alvo";
    for (const bool alvoExiste : {true, false}) {
        SCOPED_TRACE(alvoExiste ? "link to a file" : "dangling link");
        std::filesystem::remove(alvo);
        if (alvoExiste) std::ofstream(alvo) << "alvo";
        std::filesystem::remove(Host());
        std::filesystem::create_symlink(alvo, Host());
        try {
            TCapturarTela().Execute(Arquivo());
            ADD_FAILURE() << "no error";
        } catch (const EOSError& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + Arquivo() + "\""), std::string::npos) << e.what();
        }
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(Host())));
        if (alvoExiste) {
            EXPECT_TRUE(win::ReadAllBytes(win::ToWindowsPath(alvo)) == "alvo") << "written through the link";
        } else {
            EXPECT_FALSE(std::filesystem::exists(alvo));
        }
    }
}

TEST_F(CapturaXvfb, WithoutADisplayTheCaptureFailsAndWritesNothing) {
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 0);
    try {
        TCapturarTela().Execute(Arquivo());
        ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), win::ERROR_DC_NOT_FOUND);
        EXPECT_NE(std::string(e.what()).find("Invalid device context (DC) handle"), std::string::npos) << e.what();
    }
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_FALSE(win::FileExists(Arquivo()));
}

TEST_F(CapturaXvfb, AFolderThatCannotBeCreatedRaisesThePlatformsError) {
    std::filesystem::create_directories(FPasta);
    const std::string arquivo = win::ToWindowsPath(FPasta / "arquivo");
    win::WriteAllBytes(arquivo, "x");
    EXPECT_THROW(TCapturarTela().Execute(arquivo + "\\Imagens\\x.jpg"), EOSError);
}

}  // namespace
