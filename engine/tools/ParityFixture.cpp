// Writes the engine's scale table and a sweep of EUCLID and GRIDS gates as JSON, so the
// page's own copy of these tables and gate rules can be checked against the engine.
//   engine_parity_fixture <output.json>
#include "TesselEngine.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

using namespace TesselEngine;

namespace
{
std::string jsonString (std::string_view s)
{
    std::string out = "\"";
    for (const char ch : s)
    {
        const auto c = (unsigned char) ch;
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += ch;
        }
        else if (c < 0x20)
        {
            char buf[8];
            std::snprintf (buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
        else
        {
            out += ch;  // UTF-8 bytes pass through unchanged
        }
    }
    return out + "\"";
}

// Shortest text that reads back as the same float.
std::string number (float v)
{
    char buf[32];
    // Tries 1 to 9 significant digits and stops at the first text that reads back equal; if none
    // matches, as for NaN, buf keeps the 9-digit text of the last attempt.
    for (int precision = 1; precision <= 9; ++precision)
    {
        std::snprintf (buf, sizeof buf, "%.*g", precision, (double) v);
        if (std::strtof (buf, nullptr) == v)
            break;
    }
    return buf;
}

template <typename Generate>
void writeSweep (std::ostream& os, const char* key, Generate&& generate)
{
    // The three nested loops give 9 x 4 x 3 = 108 entries per sweep.
    const float densities[] = { 0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f };
    const float spreads[] = { 0.0f, 0.3f, 0.62f, 1.0f };
    const float biases[] = { -1.0f, -0.14f, 0.5f };
    const float loops[] = { 0.0f, 0.5f, 1.0f };
    const int counters[] = { 0, 1, 5 };
    const int scaleSize = 7;

    os << "  " << jsonString (key) << ": [";
    bool first = true;
    int i = 0;
    for (const float density : densities)
        for (const float spread : spreads)
            for (const float bias : biases)
            {
                // Vary loop, slot and counter along the sweep rather than in full.
                const float loop = loops[(size_t) i % 3];
                const int slot = i % 4;
                // Loop cycles with every entry, slot every four entries and counter every three
                // entries: i 0-2 use counter 0, 3-5 counter 1, 6-8 counter 5, then the cycle
                // repeats; e.g. i 5 gives loop 1, slot 1, counter 1.
                const int counter = counters[(size_t) (i / 3) % 3];
                ++i;

                AlgoSlotIn in;
                in.density = density;
                in.spread = spread;
                in.bias = bias;
                in.loop = loop;
                in.scaleSize = scaleSize;
                const AlgoResult r = generate (in, slot, counter);

                // One object per line, with a comma before every entry but the first.
                os << (first ? "\n" : ",\n") << "    {\"slot\":" << slot << ",\"counter\":" << counter
                   << ",\"density\":" << number (density) << ",\"spread\":" << number (spread)
                   << ",\"bias\":" << number (bias) << ",\"loop\":" << number (loop)
                   << ",\"scaleSize\":" << scaleSize << ",\"gates\":[";
                for (size_t s = 0; s < 8; ++s)
                    os << (s ? "," : "") << r.bits[s];
                os << "]}";
                first = false;
            }
    os << "\n  ]";
}
}

int main (int argc, char** argv)
{
    // Exit code 2 is a usage error, 1 a failed write, 0 success.
    if (argc < 2)
    {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "engine_parity_fixture") << " <output.json>\n";
        return 2;
    }

    // The whole document is built in memory first, so the file is opened and truncated only once
    // the text is complete.
    std::ostringstream os;
    os << "{\n  \"scales\": [";
    bool first = true;
    for (const auto& def : scaleTable())
    {
        os << (first ? "\n" : ",\n") << "    {\"name\":" << jsonString (def.name) << ",\"cents\":[";
        for (size_t i = 0; i < def.cents.size(); ++i)
            os << (i ? "," : "") << def.cents[i];
        os << "]}";
        first = false;
    }
    os << "\n  ],\n";
    // EUCLID gates are taken with the MAJOR scale; GRIDS takes no scale argument.
    writeSweep (os, "euclid", [] (const AlgoSlotIn& in, int slot, int counter) { return euclid (in, slot, counter, "MAJOR"); });
    os << ",\n";
    writeSweep (os, "grids", [] (const AlgoSlotIn& in, int slot, int counter) { return grids (in, slot, counter); });
    os << "\n}\n";

    std::ofstream file (argv[1], std::ios::binary | std::ios::trunc);
    file << os.str();
    file.close();
    // Checked after close so that a failure while flushing is reported as well as a file that
    // could not be opened.
    if (! file)
    {
        std::cerr << "could not write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
