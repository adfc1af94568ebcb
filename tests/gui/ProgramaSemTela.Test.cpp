// The built program with no display: it draws its window offscreen, saves a screenshot, prints the
// screenshot's path and ends with exit code 0.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#ifndef RR_PROGRAM_FILE
#error "RR_PROGRAM_FILE must name the built program"
#endif

namespace {

namespace fs = std::filesystem;

TEST(ProgramaSemTela, SavesAScreenshotOfItsWindowAndEnds) {
    const fs::path pasta = fs::path(testing::TempDir()) / ("sem-tela-" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    const std::string comando = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM TMPDIR='" + pasta.string() +
                                "' '" RR_PROGRAM_FILE "' 2>/dev/null";
    FILE* saida = ::popen(comando.c_str(), "r");
    ASSERT_NE(saida, nullptr);
    char linha[1024] = {};
    const bool leu = std::fgets(linha, sizeof linha, saida) != nullptr;
    EXPECT_EQ(::pclose(saida), 0);
    ASSERT_TRUE(leu);
    std::string caminho(linha);
    ASSERT_FALSE(caminho.empty());
    ASSERT_EQ(caminho.back(), '\n');
    caminho.pop_back();
    EXPECT_EQ(fs::path(caminho).parent_path(), pasta);
    EXPECT_TRUE(fs::path(caminho).filename().string().starts_with("RirorizaRazuvaza-janela-")) << caminho;
    const QImage captura(QString::fromStdString(caminho), "PNG");
    EXPECT_EQ(captura.size(), QSize(983, 481));
    EXPECT_EQ(captura.pixelColor(16 + 3, 63 + 3), QColor(0, 0, 128));  // the introduction's panel
    fs::remove_all(pasta);
}

}  // namespace
