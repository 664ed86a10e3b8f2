// Random and mutated saved states fed to the processor. Runs in the sanitized build too,
// so the iteration counts stay small enough for a slow machine.

#include "TesselQuillonProcessor.h"
#include "StateFixtures.h"
#include "VarCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Property names that a saved state uses, drawn as object keys by randomValue and mutateValue so
// that random documents reach real fields instead of only unknown ones. The same name can be drawn
// twice for one object; setProperty then replaces the earlier value.
const char* const knownKeys[] = {
    "v", "scale", "key", "divMult", "locked", "midiOutMode", "slots", "manualOverrides", "restSteps",
    "detPitch", "detGate", "maskPulses", "maskLength", "maskRotate", "seqOffset", "globalNoteLen",
    "pitchSqzHi", "pitchSqzLo", "holdCount", "holdMuted", "ratchetCount", "ratchetShape", "ratchetDecay",
    "linkedMode", "pairOps", "seqLength", "slotStart", "slotEnd", "snapBank", "snapHas", "snapActive",
    "snapVelPulses", "snapVelLength", "snapVelRotate", "snapVelAmount", "snapRepeats", "snapOffset",
    "snapAutoplay", "uiBlob", "density", "spread", "bias", "loop", "speedIdx", "deg", "inv", "mode",
    "bufBits", "bufRaws"
};

// Fragments that mutateText splices into saved text: structural characters, literals, numbers
// beyond int and double range, broken escapes, incomplete or invalid UTF-8 sequences and key
// prefixes. The last entry is an empty C string; mutateText still inserts one byte for it, which
// is a zero byte.
const char* const tokens[] = {
    "{", "}", "[", "]", ",", ":", "\"", "null", "true", "false", "-", "0", "-0", "1e999", "-1e400",
    "99999999999999999999999", "-2147483649", "4294967296", "0.5", "1.5", "NaN", "\\u", "\\ud800",
    "\\u0000", "\"snapBank\":", "\"v\":", "\"slots\":[", "\xff", "\xc3", "\xe2\x82", "\xf0\x9f\x8e\xb5", "\0"
};

// Source of random documents and edits. Every choice comes from one generator with a fixed seed,
// so each run feeds the same sequence of inputs and a failure can be reproduced.
struct Fuzzer
{
    juce::Random rng { 0x5eed1234 };

    // A uniform index in [0, n). Every caller passes a positive n, checking for emptiness first
    // where the size could be zero.
    int pick (int n) { return rng.nextInt (n); }

    // Seven cases with equal chance: -1 to 1, -20 to 19, any 32-bit or 64-bit int, a double in
    // [-2, 2), or a power of ten up to 1e299 of either sign. The default case returns a bool, not
    // a number.
    juce::var randomNumber()
    {
        switch (pick (7))
        {
            case 0:  return pick (3) - 1;
            case 1:  return pick (40) - 20;
            case 2:  return rng.nextInt();
            case 3:  return (juce::int64) rng.nextInt64();
            case 4:  return (rng.nextDouble() - 0.5) * 4.0;
            // Always finite, but far beyond 64-bit integer range for most exponents.
            case 5:  return (rng.nextBool() ? 1.0 : -1.0) * std::pow (10.0, pick (300));
            default: return rng.nextBool();
        }
    }

    // Below depth 5 it draws from six cases: number, null, string, array, and objects, which take
    // both case 4 and case 5 through the default. From depth 5 on it draws only the first three,
    // which are leaves, so recursion always ends.
    juce::var randomValue (int depth)
    {
        switch (pick (depth > 4 ? 3 : 6))
        {
            case 0: return randomNumber();
            case 1: return juce::var();
            case 2:
            {
                // Several of these words are also setting values in fillEverything, so a string
                // can land in the right field with a plausible value. The rest are an empty
                // string, a multi-byte character and numbers written as text.
                static const char* const words[] = { "", "EUCLID", "GRIDS", "MAJOR", "CHROMATIC", "C#", "IV", "+3",
                                                     "\xe2\x80\x94", "2", "-1" };
                if (rng.nextBool())
                    return juce::String (words[pick ((int) std::size (words))]);
                return juce::String::repeatedString ("x", pick (100));
            }
            case 3:
            {
                // An array holds 0 to 39 items. Each item is a plain number half the time,
                // otherwise any value one level deeper.
                juce::Array<juce::var> items;
                const int n = pick (40);
                for (int i = 0; i < n; ++i)
                    items.add (rng.nextBool() ? randomNumber() : randomValue (depth + 1));
                return items;
            }
            default:
            {
                // Up to 7 properties with names from knownKeys. Repeated names overwrite earlier
                // ones, so the object can end up with fewer.
                auto* o = new juce::DynamicObject();
                const int n = pick (8);
                for (int i = 0; i < n; ++i)
                    o->setProperty (knownKeys[pick ((int) std::size (knownKeys))], randomValue (depth + 1));
                return juce::var (o);
            }
        }
    }

    // Replaces, removes or adds one value somewhere inside a parsed document.
    void mutateValue (juce::var& v, int depth)
    {
        // Non-empty arrays below depth 6 are entered two times in three. The element is taken by
        // reference, so the edit lands inside the document.
        if (auto* a = v.getArray(); a != nullptr && ! a->isEmpty() && depth < 6 && pick (3) != 0)
        {
            mutateValue (a->getReference (pick (a->size())), depth + 1);
            return;
        }

        if (auto* o = v.getDynamicObject(); o != nullptr && o->getProperties().size() > 0 && depth < 6)
        {
            auto& props = o->getProperties();
            const int i = pick (props.size());
            // For a non-empty object below depth 6: one time in four a property is removed, one in
            // four a known key is set (added or replaced), and half the time the edit descends
            // into one property's value.
            switch (pick (4))
            {
                case 0:  o->removeProperty (props.getName (i)); return;
                case 1:  o->setProperty (knownKeys[pick ((int) std::size (knownKeys))], randomValue (depth)); return;
                default: mutateValue (*props.getVarPointerAt (i), depth + 1); return;
            }
        }

        // Leaves, empty containers, arrays that were not entered, and anything at depth 6 or
        // deeper are replaced whole. A call on the root can therefore swap the entire document.
        v = randomValue (depth);
    }

    // One to four byte-level edits at random positions. The text is taken by value, so the seed
    // string it came from stays intact.
    std::string mutateText (std::string s)
    {
        const int rounds = 1 + pick (4);
        for (int r = 0; r < rounds; ++r)
        {
            // pos lies in [0, size), or is 0 for an empty string, so every insert, erase and
            // substr below starts in bounds. erase and substr clamp their length to what remains.
            const size_t pos = s.empty() ? 0 : (size_t) pick ((int) s.size());
            switch (pick (6))
            {
                case 0: if (! s.empty()) s[pos] = (char) pick (256); break;
                case 1: { const char* t = tokens[pick ((int) std::size (tokens))]; s.insert (pos, t, std::max<size_t> (1, std::strlen (t))); break; }
                case 2: s.erase (pos, (size_t) pick (40)); break;
                // Duplicates up to 199 bytes from pos in place, which can repeat keys or whole
                // sections.
                case 3: s.insert (pos, s.substr (pos, (size_t) pick (200))); break;
                // Truncates at pos, which removes at least one byte from a non-empty string.
                case 4: s.resize (pos); break;
                // Inserts an unterminated run of 0 to 119 opening brackets, all of the same kind.
                default: s.insert (pos, std::string ((size_t) pick (120), pick (2) ? '[' : '{')); break;
            }
        }
        return s;
    }
};

// The state as a byte string whose length comes from the block, so embedded zero bytes are kept.
std::string saveText (TesselQuillonProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return std::string ((const char*) block.getData(), block.getSize());
}

void load (TesselQuillonProcessor& p, const std::string& text)
{
    p.setStateInformation (text.data(), (int) text.size());
}

TEST (StateFuzz, RandomAndMutatedStatesNeverBreakTheProcessor)
{
    // Keeps the framework's message system alive for the whole test, while the processors below
    // are created and destroyed.
    juce::ScopedJuceInitialiser_GUI juceInit;
    Fuzzer fuzz;

    // Four starting texts: the default state, a state with every setting moved, that same setting
    // written by the framework's JSON writer instead of the processor's save, and a short
    // hand-written document with version 1 and a partial slot.
    std::vector<std::string> seeds;
    {
        TesselQuillonProcessor p;
        seeds.push_back (saveText (p));
        StateFixtures::fillEverything (p.core);
        seeds.push_back (saveText (p));
        seeds.push_back (juce::JSON::toString (p.core.buildState(), true).toStdString());
        seeds.push_back (R"({"v": 1, "scale": "LYDIAN", "slots": [{"mode": "GRIDS", "bufBits": [1], "bufRaws": [0.5]}]})");
    }

    // A separate processor does the fuzzing. Loads are never reset, so each text lands on whatever
    // the previous iteration left behind.
    TesselQuillonProcessor p;
    StateFixtures::PlayingHead head;
    head.bpm = 480.0;   // many steps per block, so that every setting gets played
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> audio (2, 256);

    constexpr int iterations = 3000;
    int applied = 0;
    for (int i = 0; i < iterations; ++i)
    {
        std::string text;
        // Three sources with equal chance: a seed text with byte edits, a parsed seed with
        // structural edits written back in either layout, or a wholly random document.
        switch (fuzz.pick (3))
        {
            case 0: text = fuzz.mutateText (seeds[(size_t) fuzz.pick ((int) seeds.size())]); break;
            case 1:
            {
                auto doc = StateFixtures::parse (seeds[(size_t) fuzz.pick ((int) seeds.size())]);
                const int edits = 1 + fuzz.pick (6);
                for (int e = 0; e < edits; ++e)
                    fuzz.mutateValue (doc, 0);
                text = juce::JSON::toString (doc, fuzz.pick (2) == 0).toStdString();
                break;
            }
            default:
            {
                auto doc = fuzz.randomValue (0);
                if (auto* o = doc.getDynamicObject())
                    o->setProperty ("v", fuzz.pick (4));
                text = juce::JSON::toString (doc, true).toStdString();
                break;
            }
        }

        // A load counts as applied when it changes the core's stateVersion.
        const int versionBefore = p.core.stateVersion;
        load (p, text);
        applied += p.core.stateVersion != versionBefore ? 1 : 0;

        // One block and one autoplay step after every load make the new setting play. One time in
        // four, a recall with lock follows, with an index from -1 to 3.
        juce::MidiBuffer midi;
        p.processBlock (audio, midi);
        p.core.autoplayTick();
        if (fuzz.pick (4) == 0)
            p.core.snapRecallWithLock (fuzz.pick (5) - 1);

        // Whatever was loaded, the saved state reads back to itself.
        if (i % 20 == 0)
        {
            SCOPED_TRACE (text.substr (0, 400));
            // Every 20th iteration (150 checks), the current state is saved, loaded into a fresh
            // processor and saved again, and the two parsed texts must match. ASSERT stops the
            // test at the first mismatch.
            const auto first = saveText (p);
            TesselQuillonProcessor copy;
            load (copy, first);
            ASSERT_TRUE (TestVars::sameValue (StateFixtures::parse (saveText (copy)), StateFixtures::parse (first)));
        }
    }

    // Both paths were exercised: documents that apply and data that is refused.
    EXPECT_GT (applied, iterations / 5);
    // With 3000 iterations, this requires more than 600 and fewer than 2400 applied loads.
    EXPECT_LT (applied, iterations * 4 / 5);

    // The core still plays a sane setting afterwards.
    load (p, seeds[1]);
    // 400 blocks of 256 samples at 48 kHz is about 2.1 seconds of transport at 480 bpm.
    int notes = 0;
    for (int b = 0; b < 400; ++b)
    {
        juce::MidiBuffer midi;
        p.processBlock (audio, midi);
        for (const auto meta : midi)
            notes += meta.getMessage().isNoteOn() ? 1 : 0;
    }
    EXPECT_GT (notes, 0);
    // The processor outlives head, which is declared after it, so the play head is detached before
    // head is destroyed.
    p.setPlayHead (nullptr);
}
} // namespace
