/*
 * Tests the resource icon enum and the loader that puts its PNGs into a label. Ordinals are
 * checked against the Names table. Each image's side is taken from its name's suffix, the families
 * are compared pairwise, and a null icon or NENHUM clears the label. The last test unregisters the
 * icon resources to see the loader and a dialog box fail, then registers them again so later tests
 * still find them.
 */
#include "framework/Padrao.Dialog.h"
#include "framework/Padrao.ResourceIcons.h"

#include "gui/fixtures/GuiTest.h"
#include "platform/qt/Qt.Images.h"

#include <QLabel>
#include <QPixmap>

#include <string>
#include <vector>

namespace {

// Expected resource name by ordinal, 32 entries; entry 0 pairs with NENHUM.
const std::vector<std::string> Names = {
    "",          "CLOSE_16",     "ERROR_16",    "ERROR_32",    "ERROR_64",    "ERROR_128",  "ERROR_256",
    "ERROR2_16", "ERROR2_32",    "ERROR2_64",   "ERROR2_128",  "ERROR2_256",  "INFO_16",    "INFO_32",
    "INFO_64",   "INFO_128",     "INFO_256",    "OK_16",       "OK_32",       "OK_64",      "OK_128",
    "OK_256",    "QUESTION_16",  "QUESTION_32", "QUESTION_64", "QUESTION_128", "QUESTION_256", "WARNING_16",
    "WARNING_32", "WARNING_64",  "WARNING_128", "WARNING_256",
};

// A non-null image placed in a label first, so a test can tell that the loader cleared it rather
// than never set it.
QPixmap Filled() {
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    return pixmap;
}

class ResourceIcons : public guitest::GuiTest {};

TEST_F(ResourceIcons, ThirtyTwoValuesInOrder) {
    ASSERT_EQ(TResourceIconEnum::Size(), 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(TResourceIconEnum::ValueOf(i)->ResourceName(), Names[i]) << i;
    EXPECT_EQ(TResourceIconEnum::NENHUM->Ordinal(), 0);
    EXPECT_EQ(TResourceIconEnum::CLOSE_16->Ordinal(), 1);
    EXPECT_EQ(TResourceIconEnum::ERROR2_64->Ordinal(), 9);
    EXPECT_EQ(TResourceIconEnum::WARNING_256->Ordinal(), 31);
}

// Every value but NENHUM has its PNG, square, as wide as the number in its name says.
TEST_F(ResourceIcons, EveryImageIsPresentWithItsSize) {
    for (const TResourceIconEnum* icon : TResourceIconEnum::Values()) {
        if (icon == TResourceIconEnum::NENHUM) continue;
        const std::string& name = icon->ResourceName();
        SCOPED_TRACE(name);
        // The side is the text after the last underscore: "ERROR2_64" gives "64", so 64×64. rfind
        // keeps the 2 of ERROR2 out of the number.
        const int side = std::stoi(name.substr(name.rfind('_') + 1));
        QLabel image;
        TResourceIcon::AssignImageFromResource(&image, icon);
        EXPECT_EQ(image.pixmap().size(), QSize(side, side));
        EXPECT_TRUE(image.pixmap().toImage().hasAlphaChannel());
    }
}

// The families are different drawings (ERROR2 is not ERROR).
TEST_F(ResourceIcons, FamiliesDiffer) {
    const std::vector<std::string> families = {"ERROR_64", "ERROR2_64", "INFO_64", "OK_64", "QUESTION_64", "WARNING_64"};
    for (std::size_t i = 0; i < families.size(); ++i)
        for (std::size_t j = i + 1; j < families.size(); ++j)
            EXPECT_NE(vcl::LoadPngResource(families[i]), vcl::LoadPngResource(families[j])) << families[i] << families[j];
}

TEST_F(ResourceIcons, NoIconLeavesTheImageEmpty) {
    // Both the null pointer and NENHUM must leave the label empty, replacing the red pixmap.
    for (const TResourceIconEnum* icon : {static_cast<const TResourceIconEnum*>(nullptr), TResourceIconEnum::NENHUM}) {
        QLabel image;
        image.setPixmap(Filled());
        TResourceIcon::AssignImageFromResource(&image, icon);
        EXPECT_TRUE(image.pixmap().isNull());
    }
}

TEST_F(ResourceIcons, UnknownResourceNameRaises) {
    EXPECT_THROW(vcl::LoadPngResource("NAO_EXISTE"), EResNotFound);
    EXPECT_THROW(vcl::LoadPngResource(""), EResNotFound);
}

}  // namespace

// A program without its icon resources: the loader raises, the image stays empty, and a box
// fails before it is shown. Outside the namespace: Q_INIT_RESOURCE declares a global function.
TEST(ResourceIconsMissing, ImageStaysEmptyAndTheBoxIsNotShown) {
    vcl::ClearNextAnswers();
    // Unregisters the icon resources, so every load from here on raises EResNotFound.
    Q_CLEANUP_RESOURCE(rr_icons);
    QLabel image;
    image.setPixmap(Filled());
    try {
        TResourceIcon::AssignImageFromResource(&image, TResourceIconEnum::ERROR_64);
        ADD_FAILURE() << "no exception";
    } catch (const EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Resource ERROR_64 not found");
    }
    EXPECT_TRUE(image.pixmap().isNull());

    // The queued answer stays unused, because Info raises before any box is shown; it is cleared
    // after the check so nothing leaks.
    vcl::SetNextAnswer(vcl::mrOk);
    EXPECT_THROW(TDialog::Info("m", true), EResNotFound);
    EXPECT_TRUE(vcl::AnsweredBoxes().empty());
    vcl::ClearNextAnswers();

    // Re-registers the resources; without this, later tests in the run would find no icons.
    Q_INIT_RESOURCE(rr_icons);
    TResourceIcon::AssignImageFromResource(&image, TResourceIconEnum::ERROR_64);
    EXPECT_FALSE(image.pixmap().isNull());
}
