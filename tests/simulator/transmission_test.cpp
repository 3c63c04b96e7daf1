/*
 * Checks how planTransmission schedules one answer on the line from its byte count, the line's
 * pace, an optional trickle, the time of the request and the time the line is free. The result
 * gives the piece count, the delay to the first piece, the gap between pieces and the time of the
 * last piece. The tests compare that schedule with the line's byte rate and answer delay.
 */
#include "simulator/Transmission.h"

#include <gtest/gtest.h>

namespace {

using namespace simulator;

// A page answer on the wire: 4105 bytes and a few doubles.
constexpr size_t PAGE_WIRE = 4120;

TEST(Transmission, AtTheLinesPaceTheLastPieceArrivesWhenItsLastByteHasCrossed) {
    const LinePace line = serialLinePace();
    const Transmission plan = planTransmission(PAGE_WIRE, line, std::nullopt, 1000.0, 0.0);
    // The answer is cut into LINE_PIECE_SIZE pieces, rounding up so that a partial last piece
    // still counts.
    EXPECT_EQ((PAGE_WIRE + LINE_PIECE_SIZE - 1) / LINE_PIECE_SIZE, plan.pieces);
    // The first piece comes after delayMs, and each later piece comes one gapMs after the one
    // before it.
    const double lastPiece = 1000.0 + plan.delayMs + plan.gapMs * (plan.pieces - 1);
    EXPECT_DOUBLE_EQ(plan.endMs, lastPiece);
    // The delay and the gaps together add up to the answer delay plus the time every byte of the
    // page takes to cross at the serial rate.
    EXPECT_NEAR(1000.0 + line.answerDelayMs + PAGE_WIRE / SERIAL_LINE_BYTES_PER_MS, lastPiece, 1e-6);
}

TEST(Transmission, AnAnswerWaitsForTheLineToBeFree) {
    const Transmission first = planTransmission(PAGE_WIRE, serialLinePace(), std::nullopt, 0.0, 0.0);
    // The second answer is asked for at 5 ms, while the page is still crossing the line until
    // first.endMs.
    const Transmission second = planTransmission(11, serialLinePace(), std::nullopt, 5.0, first.endMs);
    // Its delay pushes it past the end of the page, so the two answers never overlap.
    EXPECT_GT(5.0 + second.delayMs, first.endMs);
    // A line that went quiet long ago does not hold an answer back.
    const Transmission later = planTransmission(11, serialLinePace(), std::nullopt, 5000.0, first.endMs);
    // At 5000 ms the line has been free for a long time, so the delay is just the answer delay
    // plus the time of 11 bytes.
    EXPECT_NEAR(serialLinePace().answerDelayMs + 11 / SERIAL_LINE_BYTES_PER_MS, later.delayMs, 1e-9);
}

TEST(Transmission, TrickleSpacesItsPiecesButNeverCloserThanTheLineAllows) {
    // On the immediate pace the trickle alone sets the times: pieces at 0, 800, 1600 and 2400 ms.
    const Transmission slow = planTransmission(66, immediatePace(), Trickle{4, 800.0}, 0.0, 0.0);
    EXPECT_EQ(4u, slow.pieces);
    EXPECT_DOUBLE_EQ(800.0, slow.gapMs);
    EXPECT_DOUBLE_EQ(3 * 800.0, slow.endMs);

    const Transmission tight = planTransmission(PAGE_WIRE, serialLinePace(), Trickle{2, 1.0}, 0.0, 0.0);
    // A 1 ms gap is shorter than the time half a page takes to cross the line, so the gap is
    // raised to that time.
    EXPECT_NEAR(PAGE_WIRE / 2 / SERIAL_LINE_BYTES_PER_MS, tight.gapMs, 1e-9);
    // More pieces than bytes: one byte a piece.
    EXPECT_EQ(3u, planTransmission(3, immediatePace(), Trickle{10, 5.0}, 0.0, 0.0).pieces);
}

TEST(Transmission, ImmediatePaceSendsTheAnswerWholeAtOnce) {
    const Transmission plan = planTransmission(PAGE_WIRE, immediatePace(), std::nullopt, 42.0, 0.0);
    EXPECT_EQ(1u, plan.pieces);
    EXPECT_DOUBLE_EQ(0.0, plan.delayMs);
    // fasterPace multiplies the serial rate and refuses factors below 1.
    EXPECT_THROW(fasterPace(0.5), std::invalid_argument);
    EXPECT_DOUBLE_EQ(10 * SERIAL_LINE_BYTES_PER_MS, fasterPace(10).bytesPerMs);
}

}  // namespace
