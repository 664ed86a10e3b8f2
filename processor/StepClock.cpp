// Block rendering: transport, the queues of waiting MIDI events and the step clock.
//
// Every MIDI message of a block is first collected in `blockEvents` and written to the
// host's buffer when the block ends, so that a note-off can still be moved in front of
// a later note of the same pitch and channel. The block's messages and the MIDI that
// came in with it together stay within what the host takes from one block. Nothing
// here allocates: all three lists have a fixed capacity reserved at construction.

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

// Hosts that pre-roll or count in report playing while the musical position is still
// negative; the sequence waits for musical zero, this many samples after the block start.
int64_t samplesToMusicalZero (const juce::AudioPlayHead::PositionInfo& position, double tempo, double sampleRate)
{
    const auto ppq = position.getPpqPosition();
    if (! ppq || ! std::isfinite (*ppq) || *ppq >= 0.0)
        return 0;
    const double samples = std::round (-*ppq * 60.0 / tempo * sampleRate);
    return (int64_t) std::min (samples, 1.0e12);
}

// Advances the clock by one increment per sample from sample i until it reaches the
// step's end or the block ends; returns the first sample it did not advance. The loop
// runs for every sample of the block, so it works on a copy that stays in a register.
int advanceInStep (double& clock, double increment, double end, int i, int n)
{
    double c = clock;
    do
    {
        c += increment;
        ++i;
    } while (i < n && c < end);
    clock = c;
    return i;
}

// A note start moved back by one block, kept far from the int range's end while a
// note-off waits for room.
int earlierBy (int noteStart, int n)
{
    return (int) std::max<int64_t> ((int64_t) noteStart - n, std::numeric_limits<int>::min() / 2);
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

    const bool wasPlaying = playing.load();
    bool isPlaying = false;
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
        {
            isPlaying = position->getIsPlaying();
            if (const auto tempo = position->getBpm())
                if (CoreLimits::usableTempo (*tempo))
                    bpm = *tempo;
            // Fixed once, at the block where the transport starts, so that the first
            // note does not depend on where later blocks begin.
            if (isPlaying && ! wasPlaying)
                preRollLeft = samplesToMusicalZero (*position, std::max (bpm.load(), 1.0), sr);
        }
    playing = isPlaying;

    blockEvents.clear();
    nextEventOrder = 0;
    eventRoom = std::max (0, blockEventCapacity - midi.getNumEvents());

    releaseDueNoteOffs (n);

    if (! isPlaying)
    {
        // A stopped transport sounds nothing new: notes that have not begun are dropped.
        scheduledNotes.clear();
        preRollLeft = 0;
        clockReset();
        barPosition = 0.0;
        barCount = 0;
        flushBlockEvents (midi);
        return;
    }

    releaseScheduledNotes (n);

    // The samples before the host's musical zero count as stopped: neither the clock
    // nor the bars move.
    const int start = (int) std::min<int64_t> (preRollLeft, n);
    preRollLeft -= start;

    const double tempo = std::max (bpm.load(), 1.0);
    const double beatSeconds = 60.0 / tempo;
    barPosition += (double) (n - start) / std::max (sr, 1.0) / (4.0 * beatSeconds);
    barCount = (int64_t) barPosition;

    const double stepSeconds = beatSeconds * 0.25 / rateFactor (divMult);
    const double increment = 1.0 / (stepSeconds * sr);

    // The settings cannot change while the lock is held, so the cycle's chain of steps
    // is laid out once per block. The clock gains one increment per sample and is
    // compared with the summed step ends; only the comparison is skipped while the
    // clock stays inside one step. Its value never depends on where a block begins,
    // so every block size plays the same notes.
    buildChain();
    int index = 0;
    for (int i = start; i < n;)
    {
        while (index < chainLength && stepClock >= chain[(size_t) index].end)
            ++index;
        if (index == chainLength)
        {
            cycleEnd();
            index = 0;
            while (index < chainLength && stepClock >= chain[(size_t) index].end)
                ++index;
        }

        const auto& here = chain[(size_t) index];
        enterStep (here.cluster, here.step, i, n, stepSeconds, sr);
        i = advanceInStep (stepClock, increment, here.end, i, n);
    }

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
            if ((int) blockEvents.size() < eventRoom)
            {
                // Due now: both its fields count from the start of this block.
                blockEvents.push_back ({ std::max (off.samplesLeft, 0), (nextEventOrder += 2), off.noteStart,
                                         statusByte (0x80, off.channel), (uint8_t) (off.note & 0x7F), 0 });
                continue;
            }
            // The block is full: it goes out first thing in the next one.
            off.samplesLeft = 0;
        }
        else
        {
            off.samplesLeft -= n;
        }
        off.noteStart = earlierBy (off.noteStart, n);
        pendingNoteOffs[kept++] = off;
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
            if (canStartNote (m, entry.note, entry.channel, n))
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

bool SequencerCore::canStartNote (int position, int note, int channel, int n) const
{
    // A note needs room for its note-on, its note-off and every waiting note-off of its
    // pitch that it pulls into this block; its own note-off may wait for a later block.
    const auto offStatus = statusByte (0x80, channel);
    const auto pitch = (uint8_t) (note & 0x7F);
    int pulled = 0;
    for (const auto& off : pendingNoteOffs)
        if (statusByte (0x80, off.channel) == offStatus && (off.note & 0x7F) == pitch && off.noteStart + n < position)
            ++pulled;
    return (int) blockEvents.size() + 2 + pulled <= eventRoom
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
    const int order = (nextEventOrder += 2);

    // Every note of this pitch and channel begun earlier ends here at the latest, in
    // front of the first note that begins here (this one, or one written before it), so
    // no note-off cuts a note begun here. Notes begun here keep their note-offs.
    int front = order;
    for (const auto& e : blockEvents)
        if (e.status == onStatus && e.note == pitch && e.position == position)
            front = std::min (front, e.order);
    --front;

    for (auto& e : blockEvents)
        if (e.status == offStatus && e.note == pitch && e.noteStart < position && e.position >= position)
        {
            e.position = position;
            e.order = front;
        }

    size_t kept = 0;
    for (size_t k = 0; k < pendingNoteOffs.size(); ++k)
    {
        // Waiting entries count from the start of the next block.
        const auto off = pendingNoteOffs[k];
        const int start = off.noteStart + n;
        if (statusByte (0x80, off.channel) == offStatus && (off.note & 0x7F) == pitch && start < position)
            blockEvents.push_back ({ position, front, start, offStatus, pitch, 0 });
        else
            pendingNoteOffs[kept++] = off;
    }
    pendingNoteOffs.erase (pendingNoteOffs.begin() + (std::ptrdiff_t) kept, pendingNoteOffs.end());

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
}
