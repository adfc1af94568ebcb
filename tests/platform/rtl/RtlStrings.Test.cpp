/*
 * Checks TStringList: Add returns the new index, and Text ends each item with CR LF without
 * splitting items that contain line breaks. An index below 0 or at Count raises EListError naming
 * that index and leaves the items unchanged.
 */
#include "platform/rtl/Rtl.Strings.h"

#include "platform/rtl/Rtl.Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(StringList, AddsItemsAndJoinsThemAsText) {
    TStringList lista;
    EXPECT_EQ(lista.Count(), 0);
    EXPECT_EQ(lista.Text(), "");
    EXPECT_EQ(lista.Add("um"), 0);
    EXPECT_EQ(lista.Add(""), 1);
    EXPECT_EQ(lista.Add("três\r\nainda três"), 2);  // one item, line breaks and all
    EXPECT_EQ(lista.Count(), 3);
    // The empty item contributes a bare CR LF, which makes an empty line in the text.
    EXPECT_EQ(lista.Text(), "um\r\n\r\ntrês\r\nainda três\r\n");
    lista.SetStrings(1, "dois");
    EXPECT_EQ(lista.Strings(1), "dois");
    lista.Clear();
    EXPECT_EQ(lista.Count(), 0);
}

TEST(StringList, IndexesOutOfRangeRaiseAndChangeNothing) {
    TStringList lista;
    lista.Add("único");
    for (const int indice : {-1, 1}) {
        SCOPED_TRACE(indice);
        const std::string mensagem = "List index out of bounds (" + std::to_string(indice) + ")";
        try {
            lista.Strings(indice);
            ADD_FAILURE() << "nothing raised";
        } catch (const EListError& erro) {
            EXPECT_EQ(erro.Message(), mensagem);
        }
        EXPECT_THROW(lista.SetStrings(indice, "x"), EListError);
        EXPECT_EQ(lista.Text(), "único\r\n");
    }
}

}  // namespace
