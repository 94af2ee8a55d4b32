#include "kits/PlainXml.h"

#include <gtest/gtest.h>

TEST (PlainXml, AcceptsWhatJuceWritesAndNamesWhatItRefuses)
{
    const auto nested = [] (int levels)
    { return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels); };
    const struct
    {
        const char* what;
        juce::String text;
        const char* problem; // empty where the text passes
    } cases[] = {
        { "a state as JUCE writes it",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TRUMBEL kitId=\"a&amp;b&#233;\"><PARAM id=\"room\" "
          "value=\"0.5\"/><!-- x --><![CDATA[<]]></TRUMBEL>",
          "" },
        { "anything after the first element, which JUCE never reads", "<a/><b><!-- <!DOCTYPE", "" },
        { "64 levels", nested (64), "" },
        { "65 levels", nested (65), "zu tief verschachtelt (mehr als 64 Ebenen)" },
        { "a document type",
          "<!DOCTYPE d [<!ENTITY a \"&a;&a;\">]><d>&a;</d>",
          "Dokumenttyp-Deklarationen werden nicht gelesen" },
        { "a document type inside", "<d><!DOCTYPE d></d>", "Dokumenttyp-Deklarationen werden nicht gelesen" },
        { "an element closed by another name", "<a><b></a></b>", "unerwartetes </a>" },
        { "a closing tag without its >", "<a></a", "unerwartetes </a>" },
        { "an element left open", "<a><b>text", "<b> nicht geschlossen" },
        { "an unknown entity", "<a>&foo;</a>", "unbekannter oder fehlerhafter Verweis nach &" },
        { "a character reference of too many digits",
          "<a>&#x123456789;</a>",
          "unbekannter oder fehlerhafter Verweis nach &" },
        { "an unquoted attribute", "<a b=c/>", "<a> mit fehlerhaftem Attribut" },
        { "< inside an attribute", "<a b=\"<\"/>", "<a> mit fehlerhaftem Attribut" },
        { "an attribute running to the end", "<a b=\"c", "<a> mit fehlerhaftem Attribut" },
        { "< without a name", "<a>< b/></a>", "Zeichen < ohne Elementnamen" },
        { "text before the first element", "hello <a/>", "Text vor dem ersten Element" },
        { "nothing", "", "Text vor dem ersten Element" },
        { "a comment left open", "<a><!-- </a>", "Kommentar nicht geschlossen" },
        { "a comment left open before the element", "<!-- <a/>", "Kommentar nicht geschlossen" },
        { "CDATA left open", "<a><![CDATA[</a>", "CDATA nicht geschlossen" },
        { "a processing instruction left open", "<?xml <a/>", "Verarbeitungsanweisung nicht geschlossen" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (drums::plainXmlProblem (c.text, 64), juce::String::fromUTF8 (c.problem)) << c.what;
        EXPECT_EQ (drums::isPlainXml (c.text, 64), *c.problem == 0) << c.what;
    }
}
