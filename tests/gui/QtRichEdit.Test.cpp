#include "platform/qt/Qt.RichEdit.h"

#include "gui/fixtures/GuiTest.h"
#include "platform/rtl/Rtl.Exceptions.h"

#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

namespace {

class RichEdit : public guitest::GuiTest {};

std::vector<std::string> Linhas(const TStrings& ALinhas) {
    std::vector<std::string> linhas;
    for (int i = 0; i < ALinhas.Count(); ++i) linhas.push_back(ALinhas.Strings(i));
    return linhas;
}

TEST_F(RichEdit, AddSplitsAtLineBreaksLikeARichTextBox) {
    struct Caso {
        std::vector<std::string> adicionados;
        std::vector<std::string> linhas;
    };
    const Caso casos[] = {
        {{}, {}},
        {{""}, {""}},
        {{"", ""}, {"", ""}},
        {{"a", "b"}, {"a", "b"}},
        {{"a\r\nb\nc\rd"}, {"a", "b", "c", "d"}},
        {{"pedaço sem fim de linha", "resto\r\n"}, {"pedaço sem fim de linha", "resto", ""}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::PrintToString(caso.adicionados));
        vcl::TRichEdit pane(nullptr);
        for (const std::string& texto : caso.adicionados) pane.Lines().Add(texto);
        EXPECT_EQ(Linhas(pane.Lines()), caso.linhas);
    }
}

TEST_F(RichEdit, ReplaceClearAndBounds) {
    vcl::TRichEdit pane(nullptr);
    EXPECT_EQ(pane.Lines().Add("[==   ] 40%"), 0);
    EXPECT_EQ(pane.Lines().Add("[===  ] 60%"), 1);
    pane.Lines().SetStrings(1, "[=====] 100%");
    EXPECT_EQ(pane.Lines().Text(), "[==   ] 40%\r\n[=====] 100%\r\n");
    EXPECT_THROW(pane.Lines().Strings(2), EListError);
    EXPECT_THROW(pane.Lines().SetStrings(-1, "x"), EListError);
    EXPECT_EQ(pane.Lines().Count(), 2);
    pane.Lines().Clear();
    EXPECT_EQ(pane.Lines().Count(), 0);
    EXPECT_EQ(pane.Lines().Add("novo"), 0);
}

TEST_F(RichEdit, ScrollToEndShowsTheLastLine) {
    vcl::TRichEdit pane(nullptr);
    pane.resize(300, 100);
    pane.show();
    for (int i = 0; i < 200; ++i) pane.Lines().Add("linha " + std::to_string(i));
    pane.ScrollToEnd();
    // Lines added in a burst reach the screen once the update interval has passed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.document()->blockCount() == 200; }, 1000));
    EXPECT_EQ(pane.textCursor().position(), pane.document()->characterCount() - 1);
    EXPECT_FALSE(pane.textCursor().hasSelection());
    EXPECT_GT(pane.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
}

// A burst of appends reaches the document in one update: the first line at once, the rest
// together after the interval; counting sees every line all along, and reading a line takes the
// waiting ones in (with the scroll asked for meanwhile).
TEST_F(RichEdit, AppendsInABurstReachTheDocumentTogether) {
    vcl::TRichEdit pane(nullptr);
    pane.resize(300, 100);
    pane.show();
    pane.Lines().Add("primeira");
    EXPECT_EQ(pane.document()->toPlainText(), "primeira");
    for (int i = 0; i < 50; ++i) pane.Lines().Add("linha " + std::to_string(i));
    pane.ScrollToEnd();
    EXPECT_EQ(pane.Lines().Count(), 51);
    EXPECT_LT(pane.document()->blockCount(), 51);  // the burst waits
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.document()->blockCount() == 51; }, 1000));
    EXPECT_EQ(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());

    for (int i = 0; i < 10; ++i) pane.Lines().Add("mais " + std::to_string(i));
    pane.ScrollToEnd();
    EXPECT_EQ(pane.Lines().Strings(60), "mais 9");  // a read takes the waiting lines in
    EXPECT_EQ(pane.document()->blockCount(), 61);
    EXPECT_EQ(pane.textCursor().position(), pane.document()->characterCount() - 1);
}

}  // namespace
