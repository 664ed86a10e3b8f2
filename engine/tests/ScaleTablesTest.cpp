/*
 * Pins down the static lookup data. It covers the 47-entry scale table in display order,
 * exact-name scale lookup with its fallback to MAJOR, and the chord-degree lists that exist only
 * for the microtonal entries. It checks how chordToneDegrees chooses between such a list and a
 * drawn triad or seventh chord. It also covers the text-to-number maps for keys, Roman numerals
 * and mode names, and the seven speed factors. Lookups compare bytes exactly, so case, trailing
 * spaces and extra bytes all miss.
 */
#include "TesselEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TesselEngine;

TEST (ScaleTable, EntriesInDisplayOrder)
{
    const auto& table = scaleTable();
    // The indices below are positions in this table. Inserting a scale shifts them, along with the
    // microtonal boundary at 31.
    ASSERT_EQ (table.size(), 47u);

    struct Case { std::size_t index; const char* name; std::vector<int32_t> cents; };
    const Case cases[] = {
        { 0, "CHROMATIC", { 0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100 } },
        { 1, "MAJOR", { 0, 200, 400, 500, 700, 900, 1100 } },
        { 12, "MAJ PENT", { 0, 200, 400, 700, 900 } },
        { 29, "LYDIAN b7", { 0, 200, 400, 600, 700, 900, 1000 } },
        { 30, "ULTRALOCRIAN", { 0, 100, 300, 400, 600, 800, 900 } },
        { 31, "NTRL PHRY", { 0, 90, 350, 498, 700, 820, 1000 } },
        { 37, "BOHLEN-PIERCE", { 0, 146, 438, 585, 877 } },
        { 41, "CARLOS ALPHA", { 0, 78, 156, 234, 312, 390, 468, 546 } },
        { 46, "22-EDO SUPERPYTH", { 0, 164, 382, 491, 709, 873, 982 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (table[c.index].name, c.name) << c.index;
        EXPECT_EQ (table[c.index].cents, c.cents) << c.name;
    }

    // Every scale: unique name, starts at the root, strictly ascending within the period.
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        const auto& def = table[i];
        ASSERT_FALSE (def.cents.empty()) << def.name;
        EXPECT_EQ (def.cents.front(), 0) << def.name;
        for (std::size_t j = 1; j < def.cents.size(); ++j)
            EXPECT_LT (def.cents[j - 1], def.cents[j]) << def.name;
        EXPECT_LT (def.cents.back(), 1200) << def.name;
        // Each name is compared with every earlier entry, so a lookup by exact name can match only
        // one entry.
        for (std::size_t k = 0; k < i; ++k)
            EXPECT_NE (table[k].name, def.name);
    }
}

TEST (ScaleTable, FindByExactNameFallsBackToMajor)
{
    // MAJOR is entry 1. Fallback lookups must return a reference to this very vector.
    const auto& major = scaleTable()[1].cents;
    struct Case { const char* name; std::vector<int32_t> expected; };
    const Case cases[] = {
        { "LYDIAN", { 0, 200, 400, 600, 700, 900, 1100 } },
        { "LYDIAN b7", { 0, 200, 400, 600, 700, 900, 1000 } },
        { "WHOLE TONE", { 0, 200, 400, 600, 800, 1000 } },
        { "Lydian", major },        // case matters
        { "LYDIAN B7", major },
        { "", major },
        { "LYDIAN ", major },       // no trimming
        { "MAJOR\xE2\x80\x94", major },
    };
    for (const auto& c : cases)
        EXPECT_EQ (findScaleCents (c.name), c.expected) << '"' << c.name << '"';

    // The same table entry each time, not a copy.
    EXPECT_EQ (&findScaleCents ("NO SUCH SCALE"), &major);
    EXPECT_EQ (&findScaleCents ("PELOG 7"), &scaleTable()[44].cents);
}

TEST (ScaleTable, ChordDegreesOnlyForMicrotonalTunings)
{
    struct Case { const char* name; std::vector<int32_t> expected; };
    const Case known[] = {
        { "CARLOS ALPHA", { 0, 2, 4 } },
        { "WOLF PYTHAG", { 0, 4, 7 } },
        { "11-LIM OTONAL", { 0, 2, 4, 6 } },
        { "PELOG 7", { 0, 2, 4 } },
        { "SUBHARMONIC 7", { 0, 3, 5 } },
        { "22-EDO SUPERPYTH", { 0, 2, 4 } },
        { "BOHLEN-PIERCE", { 0, 2, 4 } },
        { "NTRL PHRY", { 0, 2, 4 } },
        { "DARK MIN 17", { 0, 2, 4 } },
        { "DYSTOPIAN MIN", { 0, 2, 5 } },
        { "NTRL 3RD INDST", { 0, 2, 4 } },
        { "DISTORT PHRY", { 0, 2, 4 } },
        { "TRITONE DISS", { 0, 2, 4 } },
        { "NTRL LOCRIAN", { 0, 2, 4 } },
        { "INDST CLUSTER", { 0, 3, 5 } },
        { "DARK NTRL PENT", { 0, 2, 3 } },
    };
    for (const auto& c : known)
    {
        const auto* degrees = chordDegreesForScale (c.name);
        ASSERT_NE (degrees, nullptr) << c.name;
        EXPECT_EQ (*degrees, c.expected) << c.name;
    }

    // Microtonal entries 31..46 all have an entry; the twelve-tone ones none.
    const auto& table = scaleTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ (chordDegreesForScale (table[i].name) != nullptr, i >= 31) << table[i].name;
    // This lookup is case-sensitive too, and the empty name has no list.
    EXPECT_EQ (chordDegreesForScale ("pelog 7"), nullptr);
    EXPECT_EQ (chordDegreesForScale (""), nullptr);
}

TEST (ChordToneDegrees, TableOrTriadWithOneDraw)
{
    struct Case { const char* scale; int n; double draw; std::vector<int32_t> expected; int draws; };
    // A table scale wins without a draw, trimmed to degrees below n, and a count below 2 gives
    // only the root. Any other scale always takes exactly one draw, so the draw count does not
    // depend on n. It adds degree 6 only when n exceeds 6 and the draw is below 0.35. Degrees at
    // or above n are dropped in every case.
    const Case cases[] = {
        { "11-LIM OTONAL", 7, 0.9, { 0, 2, 4, 6 }, 0 },
        { "11-LIM OTONAL", 3, 0.9, { 0, 2 }, 0 },     // degrees at or above n are dropped
        { "WOLF PYTHAG", 7, 0.1, { 0, 4 }, 0 },
        { "CARLOS ALPHA", 1, 0.1, { 0 }, 0 },
        { "CARLOS ALPHA", 0, 0.1, { 0 }, 0 },         // a count below 2 reads as 1: root, no draw
        { "PELOG 7", -3, 0.1, { 0 }, 0 },
        { "MAJOR", 7, 0.34, { 0, 2, 4, 6 }, 1 },
        { "MAJOR", 7, 0.35, { 0, 2, 4 }, 1 },         // the seventh needs a draw below 0.35
        { "MAJ PENT", 5, 0.0, { 0, 2, 4 }, 1 },       // draw taken but unused
        { "WHOLE TONE", 6, 0.0, { 0, 2, 4 }, 1 },
        { "UNKNOWN", 4, 0.0, { 0, 2 }, 1 },
        { "MAJOR", 1, 0.0, { 0 }, 1 },
        { "CHROMATIC", 12, 0.2, { 0, 2, 4, 6 }, 1 },
    };
    for (const auto& c : cases)
    {
        int draws = 0;
        // The lambda counts its calls and returns the same draw each time.
        const DegreeList got = chordToneDegrees (c.scale, c.n, [&] { ++draws; return c.draw; });
        EXPECT_EQ (std::vector<int32_t> (got.begin(), got.end()), c.expected) << c.scale << " n=" << c.n;
        EXPECT_EQ (draws, c.draws) << c.scale << " n=" << c.n;
    }
}

TEST (NameMaps, KeysNumeralsAndModes)
{
    struct Case { const char* text; int expected; };
    // Only upper-case naturals and sharps map. Flats, lower case, trailing spaces, unknown letters
    // and the empty string all give 0, the same as C.
    const Case keys[] = {
        { "C", 0 }, { "C#", 1 }, { "D#", 3 }, { "F#", 6 }, { "A#", 10 }, { "B", 11 },
        { "Db", 0 }, { "c", 0 }, { "", 0 }, { "B ", 0 }, { "H", 0 },
    };
    for (const auto& c : keys)
        EXPECT_EQ (pitchClassForNoteName (c.text), c.expected) << '"' << c.text << '"';

    // Each numeral is matched exactly as written. Lower-case vii counts only with its two-byte
    // suffix, and upper-case VII only without it. Anything unmatched gives 0, the same as I.
    const Case numerals[] = {
        { "I", 0 }, { "i", 0 }, { "ii", 1 }, { "III", 2 }, { "iv", 3 }, { "V", 4 }, { "vi", 5 },
        { "VII", 6 }, { "vii\xC2\xB0", 6 },
        { "vii", 0 }, { "VIII", 0 }, { "vii\xC2", 0 }, { "VII\xC2\xB0", 0 }, { "", 0 },
    };
    for (const auto& c : numerals)
        EXPECT_EQ (degreeForRomanNumeral (c.text), c.expected) << '"' << c.text << '"';

    // Unknown mode names give 1 (TURING), not 0, unlike the key and numeral maps.
    const Case modes[] = {
        { "EUCLID", 0 }, { "TURING", 1 }, { "NIBBLER", 2 }, { "GRIDS", 3 },
        { "Euclid", 1 }, { "grids", 1 }, { "", 1 }, { "EUCLID ", 1 },
    };
    for (const auto& c : modes)
        EXPECT_EQ (algoModeForName (c.text), c.expected) << '"' << c.text << '"';
}

TEST (NameMaps, LookupsTakeViewsIntoLargerText)
{
    // Callers may hand in views that are not null-terminated at the name's end.
    const std::string text = "GRIDSvii\xC2\xB0xC#";
    const std::string_view all (text);
    // The slices are 0 to 5 for GRIDS, 5 to 10 for the numeral with its two suffix bytes, and 11
    // to 13 for C#, skipping the x.
    EXPECT_EQ (algoModeForName (all.substr (0, 5)), 3);
    EXPECT_EQ (degreeForRomanNumeral (all.substr (5, 5)), 6);
    EXPECT_EQ (pitchClassForNoteName (all.substr (11, 2)), 1);
}

TEST (SpeedMultipliers, Factors)
{
    // Entry 3 is 1.0, the factor that leaves speed unchanged, and it is the entry a default slot's
    // speedIdx of 3 selects.
    const double expected[] = { 0.25, 0.3333333333, 0.5, 1.0, 2.0, 3.0, 4.0 };
    ASSERT_EQ (speedMultipliers.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ (speedMultipliers[i], expected[i]) << i;
    // the ten-threes decimal, not one third
    EXPECT_LT (speedMultipliers[1] * 3.0, 1.0);
    EXPECT_NEAR (speedMultipliers[1] * 3.0, 0.9999999999, 1e-15);
}
