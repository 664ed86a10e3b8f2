#pragma once
// Read-only musical tables: scales and tunings, chord degrees, key, numeral and mode
// names, step-rate factors. Built once on first use; lookups never fail.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace TesselEngine
{

struct ScaleDef
{
    std::string_view name;        // UTF-8 display name
    std::vector<int32_t> cents;   // ascending offsets from the root, first 0
};

// Small fixed-capacity list of scale degrees, so that picking chord tones on the
// audio thread allocates nothing.
struct DegreeList
{
    static constexpr std::size_t capacity = 8;

    std::array<int32_t, capacity> items {};
    std::size_t count = 0;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    int32_t operator[] (std::size_t i) const { return items[i]; }
    const int32_t* begin() const { return items.data(); }
    const int32_t* end() const { return items.data() + count; }
    void push_back (int32_t d) { if (count < capacity) items[count++] = d; }
};

// Builds every lookup table of this file now. The tables are otherwise built on first use,
// which must not be a call on the audio thread.
void prepareTables();

// The 47 scales in display order.
const std::vector<ScaleDef>& scaleTable();

// Cents of the scale with exactly this name, else those of "MAJOR".
const std::vector<int32_t>& findScaleCents (std::string_view name);

// Chord degrees of a microtonal tuning, or nullptr for any other name.
const std::vector<int32_t>* chordDegreesForScale (std::string_view name);

namespace detail
{
    // The table's degrees below n; false when the table has none for this scale.
    bool tableChordTones (std::string_view scaleName, int n, DegreeList& out);
    // The triad (plus a seventh for a low draw x) used when the table has no entry.
    DegreeList defaultChordTones (int n, double x);
}

// The chord tones the generators aim at. rnd() returns the caller's next random draw;
// it is called once exactly when the scale is not in the chord-degree table.
template <typename Rnd>
DegreeList chordToneDegrees (std::string_view scaleName, int n, Rnd&& rnd)
{
    DegreeList fixed;
    if (detail::tableChordTones (scaleName, n, fixed))
        return fixed;
    const double x = std::forward<Rnd> (rnd)();
    return detail::defaultChordTones (n, x);
}

int pitchClassForNoteName (std::string_view name);     // "C".."B" with sharps; else 0
int degreeForRomanNumeral (std::string_view numeral);  // 0..6; else 0
int algoModeForName (std::string_view name);           // EUCLID 0, NIBBLER 2, GRIDS 3; else 1

// Step-rate factors indexed by the global divMult and each slot's speedIdx.
inline constexpr std::array<double, 7> speedMultipliers { 0.25, 0.3333333333, 0.5, 1.0, 2.0, 3.0, 4.0 };

} // namespace TesselEngine
