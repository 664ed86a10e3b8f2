// Block rendering: transport, the queues of waiting MIDI events and the step clock.
//
// Every MIDI message of a block is first collected in `blockEvents` and written to the
// host's buffer when the block ends, so that a note-off can still be moved in front of
// a later note of the same pitch and channel. Nothing here allocates: all three lists
// have a fixed capacity reserved at construction.

#include "SequencerCore.h"
#include "CoreLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace TesselEngine;

namespace
{
double rateFactor (int index)
{
    return std::max (speedMultipliers[(size_t) CoreLimits::speedIndex (index)], 0.000001);
}

uint8_t statusByte (int base, int channel)
{
    return (uint8_t) (base + CoreLimits::clampInt (channel - 1, 0, 15));
}

} // namespace

//======================================================================================
void SequencerCore::resetPlayback()
{
    const juce::ScopedLock sl (lock);
    clockReset();
    cycleCounter = 0;
    // A waiting note-off must still come out, or its note would hang: it goes out at
    // the start of the next block. Notes that have not started yet are dropped.
    for (auto& off : pendingNoteOffs)
        off.samplesLeft = 0;
    scheduledNotes.clear();
}

void SequencerCore::renderBlock (juce::MidiBuffer& midi, int numSamples, juce::AudioPlayHead* playHead, double sampleRate)
{
    const juce::ScopedLock sl (lock);
    const int n = std::max (numSamples, 0);
    const double sr = CoreLimits::sampleRate (sampleRate);

    bool isPlaying = false;
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
        {
            isPlaying = position->getIsPlaying();
            if (const auto tempo = position->getBpm())
                if (CoreLimits::usableTempo (*tempo))
                    bpm = *tempo;
        }
    playing = isPlaying;

    blockEvents.clear();
    nextEventOrder = 0;

    releaseDueNoteOffs (n);

    if (! isPlaying)
    {
        // A stopped transport sounds nothing new: notes that have not begun are dropped.
        scheduledNotes.clear();
        clockReset();
        barPosition = 0.0;
        barCount = 0;
        flushBlockEvents (midi);
        return;
    }

    releaseScheduledNotes (n);

    const double tempo = std::max (bpm.load(), 1.0);
    const double beatSeconds = 60.0 / tempo;
    barPosition += (double) n / std::max (sr, 1.0) / (4.0 * beatSeconds);
    barCount = (int64_t) barPosition;

    const double stepSeconds = beatSeconds * 0.25 / rateFactor (divMult);
    const double increment = 1.0 / (stepSeconds * sr);

    // The settings cannot change while the lock is held, so the cycle's chain of steps
    // is laid out once per block, and the clock at sample i of the block is
    // base + (i - baseSample) x increment: the walk jumps from one step boundary to
    // the next instead of visiting every sample.
    buildChain();
    double base = stepClock;
    int baseSample = 0;
    const auto clockAt = [&] (int sample) { return base + (double) (sample - baseSample) * increment; };

    int index = 0;
    for (int i = 0; i < n;)
    {
        double clock = clockAt (i);
        while (index < chainLength && clock >= chain[(size_t) index].end)
            ++index;
        if (index == chainLength)
        {
            stepClock = clock;
            cycleEnd();
            base = stepClock;
            baseSample = i;
            clock = base;
            index = 0;
            while (index < chainLength && clock >= chain[(size_t) index].end)
                ++index;
        }

        const auto& here = chain[(size_t) index];
        enterStep (here.cluster, here.step, i, n, stepSeconds, sr);

        // The first later sample at which the clock reaches the end of this step.
        const double estimate = std::ceil ((here.end - base) / increment) + (double) baseSample;
        int next = (int) std::min (std::max (estimate, (double) (i + 1)), (double) n);
        while (next > i + 1 && clockAt (next - 1) >= here.end)
            --next;
        while (next < n && clockAt (next) < here.end)
            ++next;
        i = next;
    }
    stepClock = clockAt (n);

    flushBlockEvents (midi);
}

void SequencerCore::buildChain()
{
    chainLength = 0;
    double total = 0.0;
    const int limit = CoreLimits::seqLength (seqLength);
    const int slotCount = linkedMode ? 2 : 4;
    for (int v = 0; v < slotCount && chainLength < limit; ++v)
    {
        const int c = linkedMode ? v * 2 : v;
        const double f = rateFactor (slots[(size_t) c].speedIdx);
        const int start = CoreLimits::stepIndex (slotStart[(size_t) c]);
        const int end = CoreLimits::stepIndex (slotEnd[(size_t) c]);
        const int count = ((end - start + 8) % 8) + 1;
        for (int j = 0; j < count && chainLength < limit; ++j)
        {
            const int s = (start + j) % 8;
            total += (double) getHoldCount (c, s) * (1.0 / f);
            chain[(size_t) chainLength++] = { c, s, total };
        }
    }
    cycleLength = total;
}

void SequencerCore::cycleEnd()
{
    // The cycle end takes no sample of its own: the clock keeps what it ran past the
    // end, so cycles follow each other without a gap. A clock more than a whole cycle
    // past the end (the chain got shorter) starts the cycle afresh.
    const double remainder = stepClock - cycleLength;
    stepClock = (remainder >= 0.0 && remainder < cycleLength) ? remainder : 0.0;

    if (! locked && ! snapAutoplay)
    {
        cycleCounter = (cycleCounter + 1) % 100000;
        for (int c = 0; c < 4; ++c)
            recomputeSlot (c);
    }
    currentCluster = -1;
    // Forget the last step so that a cycle of a single step sounds on every cycle.
    lastCluster = -1;
    lastStep = -1;
}

void SequencerCore::enterStep (int c, int s, int i, int n, double stepSeconds, double sampleRate)
{
    currentCluster = c;
    if (c == lastCluster && s == lastStep)
        return;
    lastCluster = c;
    lastStep = s;
    playheadCluster = c;
    playheadStep = s;
    partnerCluster = linkedMode ? (c ^ 1) : -1;
    partnerStep = linkedMode ? s : -1;
    evaluateStep (c, s, i, n, stepSeconds, sampleRate);
}

//======================================================================================
void SequencerCore::releaseDueNoteOffs (int n)
{
    size_t kept = 0;
    for (size_t k = 0; k < pendingNoteOffs.size(); ++k)
    {
        auto off = pendingNoteOffs[k];
        if (off.samplesLeft < n)
        {
            // Due now: both its fields count from the start of this block.
            blockEvents.push_back ({ std::max (off.samplesLeft, 0), (nextEventOrder += 2), off.noteStart,
                                     statusByte (0x80, off.channel), (uint8_t) (off.note & 0x7F), 0 });
        }
        else
        {
            off.samplesLeft -= n;
            off.noteStart -= n;
            pendingNoteOffs[kept++] = off;
        }
    }
    pendingNoteOffs.erase (pendingNoteOffs.begin() + (std::ptrdiff_t) kept, pendingNoteOffs.end());
}

void SequencerCore::releaseScheduledNotes (int n)
{
    // Entries appended while releasing are not counted down again in this block.
    const size_t count = scheduledNotes.size();
    size_t kept = 0;
    for (size_t k = 0; k < count; ++k)
    {
        auto entry = scheduledNotes[k];
        if (entry.delay < n)
        {
            const int m = std::max (entry.delay, 0);
            if (canStartNote())
                startNote (m, entry.note, entry.channel, entry.velocity, m + entry.length, n);
        }
        else
        {
            entry.delay -= n;
            scheduledNotes[kept++] = entry;
        }
    }
    scheduledNotes.erase (scheduledNotes.begin() + (std::ptrdiff_t) kept, scheduledNotes.begin() + (std::ptrdiff_t) count);
}

bool SequencerCore::canStartNote() const
{
    // A note needs room for its note-on, its note-off and a note-off it may move out
    // of the waiting list; its own note-off may have to wait for a later block.
    return (int) blockEvents.size() + 3 <= blockEventCapacity
        && (int) pendingNoteOffs.size() < pendingCapacity;
}

void SequencerCore::startNote (int position, int note, int channel, int velocity, int offPosition, int n)
{
    writeNoteOn (position, note, channel, velocity, n);
    writeNoteOff (offPosition, note, channel, position, n);
}

void SequencerCore::writeNoteOn (int position, int note, int channel, int velocity, int n)
{
    const auto onStatus = statusByte (0x90, channel);
    const auto offStatus = statusByte (0x80, channel);
    const auto pitch = (uint8_t) (note & 0x7F);

    // The note this one follows (the latest of its pitch and channel begun before it)
    // must not sound past it, or its note-off would cut this one short.
    int latestStart = std::numeric_limits<int>::min();
    BlockEvent* written = nullptr;
    int waitingIndex = -1;
    for (auto& e : blockEvents)
        if (e.status == offStatus && e.note == pitch && e.noteStart < position
            && e.position >= position && e.noteStart >= latestStart)
        {
            latestStart = e.noteStart;
            written = &e;
        }
    for (int k = 0; k < (int) pendingNoteOffs.size(); ++k)
    {
        // Waiting entries count from the start of the next block.
        const auto& off = pendingNoteOffs[(size_t) k];
        const int start = off.noteStart + n;
        if (statusByte (0x80, off.channel) == offStatus && (off.note & 0x7F) == pitch
            && start < position && start >= latestStart)
        {
            latestStart = start;
            waitingIndex = k;
            written = nullptr;
        }
    }

    const int order = (nextEventOrder += 2);
    if (waitingIndex >= 0)
    {
        blockEvents.push_back ({ position, order - 1, latestStart, offStatus, pitch, 0 });
        pendingNoteOffs.erase (pendingNoteOffs.begin() + waitingIndex);
    }
    else if (written != nullptr)
    {
        written->position = position;
        written->order = order - 1;
    }

    blockEvents.push_back ({ position, order, position, onStatus, pitch, (uint8_t) juce::jlimit (0, 127, velocity) });
}

void SequencerCore::writeNoteOff (int position, int note, int channel, int noteStart, int n)
{
    const auto onStatus = statusByte (0x90, channel);
    const auto offStatus = statusByte (0x80, channel);
    const auto pitch = (uint8_t) (note & 0x7F);

    // A later note of this pitch already written in this block ends this one where it
    // begins.
    const BlockEvent* next = nullptr;
    for (const auto& e : blockEvents)
        if (e.status == onStatus && e.note == pitch && e.position > noteStart && e.position <= position
            && (next == nullptr || e.position < next->position || (e.position == next->position && e.order < next->order)))
            next = &e;

    if (next != nullptr)
    {
        blockEvents.push_back ({ next->position, next->order - 1, noteStart, offStatus, pitch, 0 });
        return;
    }

    if (position < n)
        blockEvents.push_back ({ position, (nextEventOrder += 2), noteStart, offStatus, pitch, 0 });
    else
        pendingNoteOffs.push_back ({ note, channel, position - n, noteStart - n });
}

void SequencerCore::flushBlockEvents (juce::MidiBuffer& midi)
{
    std::sort (blockEvents.begin(), blockEvents.end(), [] (const BlockEvent& a, const BlockEvent& b)
    {
        return a.position != b.position ? a.position < b.position : a.order < b.order;
    });
    for (const auto& e : blockEvents)
    {
        const uint8_t bytes[3] = { e.status, e.note, e.velocity };
        midi.addEvent (bytes, 3, e.position);
    }
    blockEvents.clear();
}
