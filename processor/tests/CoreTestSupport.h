#pragma once
// A stand-in host for driving the sequencer core block by block: a play head with a
// chosen tempo and play state, and a recorder that keeps every MIDI message with its
// absolute sample time.

#include "SequencerCore.h"

#include <cstdint>
#include <ostream>
#include <tuple>
#include <vector>

struct StandInPlayHead : juce::AudioPlayHead
{
    bool hasPosition = true;
    bool isPlaying = true;
    juce::Optional<double> tempo { 120.0 };
    int64_t samplePosition = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying (isPlaying);
        info.setBpm (tempo);
        info.setTimeInSamples (samplePosition);
        return info;
    }
};

struct Msg
{
    int64_t time = 0;
    int status = 0;
    int note = 0;
    int velocity = 0;

    bool operator== (const Msg& o) const
    {
        return std::tie (time, status, note, velocity) == std::tie (o.time, o.status, o.note, o.velocity);
    }
};

inline std::ostream& operator<< (std::ostream& os, const Msg& m)
{
    return os << (m.status >= 0x90 ? "on" : "off") << "(t=" << m.time << " st=0x" << std::hex << m.status << std::dec
              << " n=" << m.note << " v=" << m.velocity << ")";
}

inline Msg on (int64_t t, int note, int velocity = 100, int channel = 1) { return { t, 0x90 + channel - 1, note, velocity }; }
inline Msg off (int64_t t, int note, int channel = 1) { return { t, 0x80 + channel - 1, note, 0 }; }

// Pitch position in the middle of scale slot k (of 3 x 7 slots in a seven-note scale).
inline float slotPosition (int k, int notes = 7) { return (float) ((k + 0.5) / (3.0 * notes)); }

// Drives a core with blocks of a fixed size and records what comes out.
struct CoreHarness
{
    SequencerCore core;
    StandInPlayHead head;
    double sampleRate = 8192.0;  // at 120 bpm one base step is exactly 1024 samples
    int64_t now = 0;
    std::vector<Msg> messages;

    CoreHarness()
    {
        // Fixed, silent patterns that no cycle end replaces; every slot plays degree I
        // in the middle octave.
        core.setLocked (true);
        for (auto& s : core.slots)
        {
            s.result = {};
            s.lockedResult = {};
            s.deg = "I";
        }
    }

    // Gate on with the given pitch position for one step of one slot.
    void setGate (int slot, int step, float raw)
    {
        auto& s = core.slots[(size_t) slot];
        s.lockedResult.bits[(size_t) step] = 1;
        s.lockedResult.raws[(size_t) step] = raw;
        s.result = s.lockedResult;
    }

    void render (int64_t samples, int blockSize)
    {
        while (samples > 0)
        {
            const int n = (int) std::min<int64_t> (samples, blockSize);
            renderOne (n);
            samples -= n;
        }
    }

    void renderOne (int n)
    {
        juce::MidiBuffer midi;
        head.samplePosition = now;
        core.renderBlock (midi, n, &head, sampleRate);
        for (const auto meta : midi)
        {
            const auto* d = meta.data;
            messages.push_back ({ now + meta.samplePosition, d[0], d[1], d[2] });
        }
        now += n;
    }

    std::vector<Msg> noteOns() const
    {
        std::vector<Msg> out;
        for (const auto& m : messages)
            if ((m.status & 0xF0) == 0x90)
                out.push_back (m);
        return out;
    }
};
