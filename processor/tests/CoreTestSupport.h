#pragma once
// A stand-in host for driving the sequencer core block by block: a play head with a
// chosen tempo and play state, and a recorder that keeps every MIDI message with its
// absolute sample time.

#include "SequencerCore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <tuple>
#include <vector>

struct StandInPlayHead : juce::AudioPlayHead
{
    bool hasPosition = true;
    bool isPlaying = true;
    juce::Optional<double> tempo { 120.0 };
    int64_t samplePosition = 0;
    // Musical position (in beats) at sample 0, moving on with the tempo; none: the host
    // reports no musical position.
    juce::Optional<double> ppqAtZero;
    double sampleRate = 8192.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying (isPlaying);
        info.setBpm (tempo);
        info.setTimeInSamples (samplePosition);
        if (ppqAtZero && tempo)
            info.setPpqPosition (*ppqAtZero + (double) samplePosition / sampleRate * *tempo / 60.0);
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

// Whether `buffer` holds exactly the events of `arrived`, in order, besides note messages.
inline bool keepsAllOf (const juce::MidiBuffer& buffer, const juce::MidiBuffer& arrived)
{
    auto i = arrived.begin();
    for (const auto meta : buffer)
    {
        if ((meta.data[0] & 0xE0) == 0x80)
            continue;
        if (i == arrived.end())
            return false;
        const auto x = *i;
        if (x.samplePosition != meta.samplePosition || x.numBytes != meta.numBytes
            || std::memcmp (x.data, meta.data, (size_t) x.numBytes) != 0)
            return false;
        ++i;
    }
    return i == arrived.end();
}

// A message as the core records it: a note-off carries where the note it ends began.
struct Written
{
    Msg msg;
    int64_t noteStart = 0;
};

// Drives a core with blocks of a fixed size and records what comes out.
struct CoreHarness
{
    SequencerCore core;
    StandInPlayHead head;
    double sampleRate = 8192.0;  // at 120 bpm one base step is exactly 1024 samples
    int64_t now = 0;
    std::vector<Msg> messages;        // the note messages of the buffer
    std::vector<Written> written;     // the core's own record of what it wrote
    // MIDI that arrives with each block (block length, buffer); the tests send anything
    // but notes, so that the note messages above are the core's.
    std::function<void (int, juce::MidiBuffer&)> incoming;
    // With incoming MIDI: per block, how many events came in and how many the buffer
    // held afterwards, and whether every incoming event was still there, unchanged.
    struct BlockCount { int incoming; int total; };
    std::vector<BlockCount> blockCounts;
    bool incomingKept = true;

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

    // The most crowded setting: every step of every slot on at the fastest slot rate,
    // each with 8 ratchet hits; the pitches cycle through `pitches` scale slots.
    void gateEveryStepWithRatchets (int pitches, float ratchetShape)
    {
        for (int c = 0; c < 4; ++c)
        {
            core.setSlotSpeed (c, 6);
            for (int s = 0; s < 8; ++s)
            {
                setGate (c, s, slotPosition ((c * 8 + s) % pitches));
                core.setStepRatchet (c, s, 8, ratchetShape, 0.0f);
            }
        }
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
        if (incoming)
            incoming (n, midi);
        const juce::MidiBuffer arrived (midi);
        head.samplePosition = now;
        head.sampleRate = sampleRate;
        core.renderBlock (midi, n, &head, sampleRate);

        for (const auto meta : midi)
        {
            const auto* d = meta.data;
            if ((d[0] & 0xE0) == 0x80)
                messages.push_back ({ now + meta.samplePosition, d[0], d[1], d[2] });
        }
        if (incoming)
        {
            blockCounts.push_back ({ arrived.getNumEvents(), midi.getNumEvents() });
            incomingKept = incomingKept && keepsAllOf (midi, arrived);
        }
        for (const auto& e : core.lastBlockEvents())
            written.push_back ({ { now + e.position, e.status, e.note, e.velocity }, now + e.noteStart });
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
