/*
 * Holds the fixed musical tables as function-local statics, each built on its first call, together
 * with the lookups over them; a missing name falls back to a fixed entry rather than failing.
 * Chord tones come from a per-tuning table when the scale has an entry, and otherwise from a triad
 * rule fed by one random draw. prepareTables calls every lookup once, so construction happens
 * before the audio thread needs it.
 */
#include "ScaleTables.h"
#include "EngineMath.h"

#include <string_view>
#include <unordered_map>

namespace TesselEngine
{

const std::vector<ScaleDef>& scaleTable()
{
    // Each row lists cents above the root in ascending order, and the row length is the scale's
    // degree count. Row order is the display order and also decides the fallback below.
    static const std::vector<ScaleDef> table {
        { "CHROMATIC",        { 0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100 } },
        { "MAJOR",            { 0, 200, 400, 500, 700, 900, 1100 } },
        { "NAT MINOR",        { 0, 200, 300, 500, 700, 800, 1000 } },
        { "HARMONIC MIN",     { 0, 200, 300, 500, 700, 800, 1100 } },
        { "MELODIC MIN",      { 0, 200, 300, 500, 700, 900, 1100 } },
        { "DORIAN",           { 0, 200, 300, 500, 700, 900, 1000 } },
        { "PHRYGIAN",         { 0, 100, 300, 500, 700, 800, 1000 } },
        { "LYDIAN",           { 0, 200, 400, 600, 700, 900, 1100 } },
        { "MIXOLYDIAN",       { 0, 200, 400, 500, 700, 900, 1000 } },
        { "LOCRIAN",          { 0, 100, 300, 500, 600, 800, 1000 } },
        { "WHOLE TONE",       { 0, 200, 400, 600, 800, 1000 } },
        { "DIMINISHED",       { 0, 200, 300, 500, 600, 800, 900, 1100 } },
        { "MAJ PENT",         { 0, 200, 400, 700, 900 } },
        { "MIN PENT",         { 0, 300, 500, 700, 1000 } },
        { "BLUES",            { 0, 300, 500, 600, 700, 1000 } },
        { "HUNGARIAN MIN",    { 0, 200, 300, 600, 700, 800, 1100 } },
        { "DBL HARMONIC",     { 0, 100, 400, 500, 700, 800, 1100 } },
        { "ENIGMATIC",        { 0, 100, 400, 600, 800, 1000, 1100 } },
        { "PHRY DOM",         { 0, 100, 400, 500, 700, 800, 1000 } },
        { "ALTERED",          { 0, 100, 300, 400, 600, 800, 1000 } },
        { "TRITONE",          { 0, 100, 400, 600, 700, 1000 } },
        { "AUGMENTED",        { 0, 300, 400, 700, 800, 1100 } },
        { "PROMETHEUS",       { 0, 200, 400, 600, 900, 1000 } },
        { "IWATO",            { 0, 100, 500, 600, 1000 } },
        { "HIRAJOSHI",        { 0, 200, 300, 700, 800 } },
        { "MESSIAEN 3",       { 0, 200, 300, 400, 600, 700, 800, 1000, 1100 } },
        { "MESSIAEN 4",       { 0, 100, 200, 500, 600, 700, 800, 1100 } },
        { "PERSIAN",          { 0, 100, 400, 500, 600, 800, 1100 } },
        { "NEAPOL MIN",       { 0, 100, 300, 500, 700, 800, 1100 } },
        { "LYDIAN b7",        { 0, 200, 400, 600, 700, 900, 1000 } },
        { "ULTRALOCRIAN",     { 0, 100, 300, 400, 600, 800, 900 } },
        { "NTRL PHRY",        { 0, 90, 350, 498, 700, 820, 1000 } },
        { "DARK MIN 17",      { 0, 212, 424, 494, 706, 918, 988 } },
        { "DYSTOPIAN MIN",    { 0, 50, 300, 350, 550, 700, 850, 1000 } },
        { "NTRL 3RD INDST",   { 0, 180, 350, 520, 700, 870, 1040 } },
        { "DISTORT PHRY",     { 0, 80, 300, 480, 700, 780, 1020 } },
        { "TRITONE DISS",     { 0, 140, 310, 600, 760, 930, 1110 } },
        { "BOHLEN-PIERCE",    { 0, 146, 438, 585, 877 } },
        { "NTRL LOCRIAN",     { 0, 120, 350, 470, 690, 810, 1040 } },
        { "INDST CLUSTER",    { 0, 70, 200, 340, 520, 700, 830, 980 } },
        { "DARK NTRL PENT",   { 0, 180, 350, 700, 870 } },
        { "CARLOS ALPHA",     { 0, 78, 156, 234, 312, 390, 468, 546 } },
        { "WOLF PYTHAG",      { 0, 114, 204, 294, 384, 498, 612, 702, 816, 906, 996, 1110 } },
        { "11-LIM OTONAL",    { 0, 150, 347, 551, 702, 840, 969 } },
        { "PELOG 7",          { 0, 120, 270, 540, 670, 790, 1040 } },
        { "SUBHARMONIC 7",    { 0, 231, 267, 386, 583, 702, 933 } },
        { "22-EDO SUPERPYTH", { 0, 164, 382, 491, 709, 873, 982 } },
    };
    return table;
}

const std::vector<int32_t>& findScaleCents (std::string_view name)
{
    const auto& table = scaleTable();
    for (const auto& def : table)
        if (def.name == name)
            return def.cents;
    // Index 1 must stay MAJOR: moving rows changes what unknown names get.
    return table[1].cents;  // "MAJOR"
}

const std::vector<int32_t>* chordDegreesForScale (std::string_view name)
{
    // Keys view string literals, so they stay valid. Matching is exact and case-sensitive, so
    // names must be spelt as in the scale table.
    static const std::unordered_map<std::string_view, std::vector<int32_t>> table {
        { "CARLOS ALPHA",     { 0, 2, 4 } },
        { "WOLF PYTHAG",      { 0, 4, 7 } },
        { "11-LIM OTONAL",    { 0, 2, 4, 6 } },
        { "PELOG 7",          { 0, 2, 4 } },
        { "SUBHARMONIC 7",    { 0, 3, 5 } },
        { "22-EDO SUPERPYTH", { 0, 2, 4 } },
        { "BOHLEN-PIERCE",    { 0, 2, 4 } },
        { "NTRL PHRY",        { 0, 2, 4 } },
        { "DARK MIN 17",      { 0, 2, 4 } },
        { "DYSTOPIAN MIN",    { 0, 2, 5 } },
        { "NTRL 3RD INDST",   { 0, 2, 4 } },
        { "DISTORT PHRY",     { 0, 2, 4 } },
        { "TRITONE DISS",     { 0, 2, 4 } },
        { "NTRL LOCRIAN",     { 0, 2, 4 } },
        { "INDST CLUSTER",    { 0, 3, 5 } },
        { "DARK NTRL PENT",   { 0, 2, 3 } },
    };
    const auto it = table.find (name);
    // The pointer refers into the static map and stays valid for the rest of the program.
    return it == table.end() ? nullptr : &it->second;
}

namespace detail
{
    bool tableChordTones (std::string_view scaleName, int n, DegreeList& out)
    {
        // out is emptied first, so a reused list never keeps old degrees.
        out = {};
        const int count = degreeCount (n);  // a count below 2 still keeps the root
        // Every table entry starts at degree 0 and count is at least 1, so this returns false only
        // for a name the table lacks. Example: DYSTOPIAN MIN with n = 5 keeps 0 and 2 and drops 5.
        if (const auto* degrees = chordDegreesForScale (scaleName))
            for (const int32_t d : *degrees)
                if (d < count)
                    out.push_back (d);
        return ! out.empty();
    }

    DegreeList defaultChordTones (int n, double x)
    {
        DegreeList out;
        out.push_back (0);
        if (n >= 3) out.push_back (2);
        if (n >= 5) out.push_back (4);
        // n = 7 gives 0, 2, 4, plus 6 when the draw x is below 0.35; n below 3 gives only the
        // root.
        if (n >= 7 && x < 0.35) out.push_back (6);
        return out;
    }
}

namespace
{
    int lookup (const std::unordered_map<std::string_view, int>& map, std::string_view key, int fallback)
    {
        const auto it = map.find (key);
        // Exact match only; any other key gives the caller's fallback.
        return it == map.end() ? fallback : it->second;
    }
}

int pitchClassForNoteName (std::string_view name)
{
    static const std::unordered_map<std::string_view, int> map {
        { "C", 0 }, { "C#", 1 }, { "D", 2 }, { "D#", 3 }, { "E", 4 }, { "F", 5 },
        { "F#", 6 }, { "G", 7 }, { "G#", 8 }, { "A", 9 }, { "A#", 10 }, { "B", 11 },
    };
    // Sharps only: a flat name such as Db is not a key and reads as 0.
    return lookup (map, name, 0);
}

int degreeForRomanNumeral (std::string_view numeral)
{
    static const std::unordered_map<std::string_view, int> map {
        { "I", 0 },   { "i", 0 },
        { "II", 1 },  { "ii", 1 },
        { "III", 2 }, { "iii", 2 },
        { "IV", 3 },  { "iv", 3 },
        { "V", 4 },   { "v", 4 },
        { "VI", 5 },  { "vi", 5 },
        { "VII", 6 }, { "vii\xC2\xB0", 6 },  // lower-case seventh carries the degree sign
    };
    // Upper- and lower-case forms of a numeral map to the same degree.
    return lookup (map, numeral, 0);
}

int algoModeForName (std::string_view name)
{
    static const std::unordered_map<std::string_view, int> map {
        { "EUCLID", 0 }, { "TURING", 1 }, { "NIBBLER", 2 }, { "GRIDS", 3 },
    };
    return lookup (map, name, 1);
}

void prepareTables()
{
    // Each call constructs that function's static table; the results are discarded.
    scaleTable();
    findScaleCents ({});
    chordDegreesForScale ({});
    pitchClassForNoteName ({});
    degreeForRomanNumeral ({});
    algoModeForName ({});
}

} // namespace TesselEngine
