#pragma once
// Settings and helpers shared by the state and snapshot tests and the state benchmark.

#include "SequencerCore.h"
#include "StateText.h"

#include <string>
#include <vector>

namespace StateFixtures
{
// A play head that reports a running transport at a fixed tempo.
struct PlayingHead : juce::AudioPlayHead
{
    double bpm = 120.0;
    bool isPlaying = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (isPlaying);
        return info;
    }
};

// Moves every setting away from its default: all four slots, every per-step table, the
// mask, linked pairs, the bank with four stored entries and their own settings, autoplay,
// the page text, and last the lock on the patterns.
inline void fillEverything (SequencerCore& core)
{
    core.setScale ("BLUES");
    core.setKey ("F#");
    core.setDivMult (4);
    core.setMidiOut (5);

    const char* modes[] = { "GRIDS", "EUCLID", "NIBBLER", "TURING" };
    const char* degrees[] = { "IV", "ii", "V", "vi" };
    const char* octaves[] = { "+1", "-2", "+3", "-1" };
    for (int c = 0; c < 4; ++c)
    {
        core.setSlotMode (c, modes[c]);
        core.setSlotParam (c, "density", 0.3f + 0.15f * (float) c);
        core.setSlotParam (c, "spread", 0.9f - 0.2f * (float) c);
        core.setSlotParam (c, "bias", 0.45f - 0.3f * (float) c);
        core.setSlotParam (c, "loop", 0.2f + 0.1f * (float) c);
        core.setSlotSpeed (c, (c + 5) % 7);
        core.setSlotChord (c, degrees[c], octaves[c]);
        core.setSlotRange (c, c, 7 - c);

        for (int s = 0; s < 8; ++s)
        {
            const int k = c * 8 + s;
            core.setManualOverride (c, s, k % 5 == 1);
            core.setRest (c, s, k % 7 == 3);
            core.setDetPitch (c, s, k % 3 == 0 ? (float) k / 40.0f : -1.0f);
            core.setDetGate (c, s, k % 4 == 2 ? 0.25f + (float) s / 16.0f : -1.0f);
            core.setStepHold (c, s, 1 + k % 3, k % 11 == 4);
            core.setStepRatchet (c, s, 1 + k % 4, (float) s / 7.0f, (float) c / 3.0f);
        }
    }

    core.setStepMask (3, 8, 1);
    core.setSeqOffset (-3);
    core.setGlobalNoteLen (70);
    core.setSqzHi (0.3f);
    core.setSqzLo (0.6f);
    core.setLinkedMode (true);
    core.setPairOp (0, 1);
    core.setPairOp (1, 2);
    core.setPairOp (2, 3);
    core.setSeqLength (24);

    for (int i = 0; i < 4; ++i)
    {
        core.setSlotParam (i, "density", 0.2f + 0.2f * (float) i);  // each entry differs
        core.snapStore (i);
        core.setSnapVelMask (i, i + 1, 6 + i, i);
        core.setSnapVelAmount (i, 0.2f * (float) (i + 1));
        core.setSnapRepeats (i, 2 + i);
        core.setSnapOffset (i, 3 * i);
    }
    core.snapRecallWithLock (2);
    core.setSnapAutoplay (true);
    core.setGlobalOverride ("key", true);
    core.setUiBlob ("{\"presetName\":\"night \xe2\x98\xbe\",\"cells\":[1,0,1]}");
    core.setLocked (true);
}

// The property names of an object in their stored order.
inline std::vector<std::string> propertyNames (const juce::var& v)
{
    std::vector<std::string> names;
    if (auto* o = v.getDynamicObject())
        for (const auto& p : o->getProperties())
            names.push_back (p.name.toString().toStdString());
    return names;
}

inline juce::var parse (const std::string& text)
{
    juce::var v;
    StateText::parse (text.data(), text.size(), v);
    return v;
}

// The MIDI of `blocks` blocks of `blockSize` samples at 48 kHz with the transport running,
// with the autoplay step run between blocks, as one readable line per event.
inline std::vector<std::string> renderMidi (SequencerCore& core, int blocks, int blockSize = 512)
{
    PlayingHead head;
    std::vector<std::string> events;
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        core.renderBlock (midi, blockSize, &head, 48000.0);
        for (const auto meta : midi)
            events.push_back (std::to_string (b) + ":" + std::to_string (meta.samplePosition) + " "
                              + meta.getMessage().getDescription().toStdString());
        core.autoplayTick();
    }
    return events;
}
} // namespace StateFixtures
