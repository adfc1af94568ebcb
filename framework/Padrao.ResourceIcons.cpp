/*
 * Registers one TResourceIconEnum value per icon, each holding the resource name it was built
 * with, and loads the named PNG into a QLabel on request. The values are created once during
 * static initialisation, kept for the program's whole life and handed around as pointers to const.
 * AssignImageFromResource is the only code here that reads a name back, and it passes that name to
 * vcl::LoadPngResource.
 */
#include "framework/Padrao.ResourceIcons.h"

#include "platform/qt/Qt.Images.h"

#include <QLabel>
#include <QPixmap>

// Declaration order is registration order: the ordinals of the icon table.
const TResourceIconEnum* const TResourceIconEnum::NENHUM = new TResourceIconEnum("");
// Each constant's text equals its identifier, and that text is the name looked up as the PNG
// resource, so renaming a constant without renaming its image makes the load fail.
const TResourceIconEnum* const TResourceIconEnum::CLOSE_16 = new TResourceIconEnum("CLOSE_16");
const TResourceIconEnum* const TResourceIconEnum::ERROR_16 = new TResourceIconEnum("ERROR_16");
const TResourceIconEnum* const TResourceIconEnum::ERROR_32 = new TResourceIconEnum("ERROR_32");
const TResourceIconEnum* const TResourceIconEnum::ERROR_64 = new TResourceIconEnum("ERROR_64");
const TResourceIconEnum* const TResourceIconEnum::ERROR_128 = new TResourceIconEnum("ERROR_128");
const TResourceIconEnum* const TResourceIconEnum::ERROR_256 = new TResourceIconEnum("ERROR_256");
const TResourceIconEnum* const TResourceIconEnum::ERROR2_16 = new TResourceIconEnum("ERROR2_16");
const TResourceIconEnum* const TResourceIconEnum::ERROR2_32 = new TResourceIconEnum("ERROR2_32");
const TResourceIconEnum* const TResourceIconEnum::ERROR2_64 = new TResourceIconEnum("ERROR2_64");
const TResourceIconEnum* const TResourceIconEnum::ERROR2_128 = new TResourceIconEnum("ERROR2_128");
const TResourceIconEnum* const TResourceIconEnum::ERROR2_256 = new TResourceIconEnum("ERROR2_256");
const TResourceIconEnum* const TResourceIconEnum::INFO_16 = new TResourceIconEnum("INFO_16");
const TResourceIconEnum* const TResourceIconEnum::INFO_32 = new TResourceIconEnum("INFO_32");
const TResourceIconEnum* const TResourceIconEnum::INFO_64 = new TResourceIconEnum("INFO_64");
const TResourceIconEnum* const TResourceIconEnum::INFO_128 = new TResourceIconEnum("INFO_128");
const TResourceIconEnum* const TResourceIconEnum::INFO_256 = new TResourceIconEnum("INFO_256");
const TResourceIconEnum* const TResourceIconEnum::OK_16 = new TResourceIconEnum("OK_16");
const TResourceIconEnum* const TResourceIconEnum::OK_32 = new TResourceIconEnum("OK_32");
const TResourceIconEnum* const TResourceIconEnum::OK_64 = new TResourceIconEnum("OK_64");
const TResourceIconEnum* const TResourceIconEnum::OK_128 = new TResourceIconEnum("OK_128");
const TResourceIconEnum* const TResourceIconEnum::OK_256 = new TResourceIconEnum("OK_256");
const TResourceIconEnum* const TResourceIconEnum::QUESTION_16 = new TResourceIconEnum("QUESTION_16");
const TResourceIconEnum* const TResourceIconEnum::QUESTION_32 = new TResourceIconEnum("QUESTION_32");
const TResourceIconEnum* const TResourceIconEnum::QUESTION_64 = new TResourceIconEnum("QUESTION_64");
const TResourceIconEnum* const TResourceIconEnum::QUESTION_128 = new TResourceIconEnum("QUESTION_128");
const TResourceIconEnum* const TResourceIconEnum::QUESTION_256 = new TResourceIconEnum("QUESTION_256");
const TResourceIconEnum* const TResourceIconEnum::WARNING_16 = new TResourceIconEnum("WARNING_16");
const TResourceIconEnum* const TResourceIconEnum::WARNING_32 = new TResourceIconEnum("WARNING_32");
const TResourceIconEnum* const TResourceIconEnum::WARNING_64 = new TResourceIconEnum("WARNING_64");
const TResourceIconEnum* const TResourceIconEnum::WARNING_128 = new TResourceIconEnum("WARNING_128");
const TResourceIconEnum* const TResourceIconEnum::WARNING_256 = new TResourceIconEnum("WARNING_256");

void TResourceIcon::AssignImageFromResource(QLabel* AImage, const TResourceIconEnum* AResource) {
    if (AImage == nullptr) return;
    // The picture is cleared before any other check, so a null or NENHUM resource, or a load that
    // raises, leaves the label empty rather than still showing the previous icon.
    AImage->clear();
    // NENHUM is matched with Equals, so its empty name never reaches the loader.
    if (AResource == nullptr || AResource->Equals(TResourceIconEnum::NENHUM)) return;
    // The loaded image is converted to a pixmap because a QLabel shows pixmaps; for example,
    // ERROR_32 loads the resource named "ERROR_32".
    AImage->setPixmap(QPixmap::fromImage(vcl::LoadPngResource(AResource->ResourceName())));
}
