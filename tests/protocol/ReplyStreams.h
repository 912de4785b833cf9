#pragma once

// Received byte streams that both reply readers are tested on: the window's
// ReplyFramer (restarts at every 0x68) and the command-line tool's
// CReplyReader (cuts by the length byte, resynchronises after a bad frame).
// Each stream says what each reader must report, as short words:
// "addr=N", "written", "other", "card=N:t1,t2,t3,t4", "checksum".
#include "protocol/HexText.h"
#include "protocol/ReplyMeaning.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

using Events = std::vector<std::string>;

inline ByteVector Hex(const char* text) {
    ByteVector bytes;
    HexTextToBytes(text, bytes);
    return bytes;
}

// The word for a frame with a good checksum.
inline std::string ReplyWord(std::span<const Byte> frame) {
    const ReplyMeaning meaning = InterpretReply(frame);
    switch (meaning.kind) {
    case ReplyKind::AddressReply:
        return "addr=" + std::to_string(meaning.address);
    case ReplyKind::AddressWritten:
        return "written";
    case ReplyKind::OtherShort:
        return "other";
    case ReplyKind::CardData:
        return "card=" + std::to_string(meaning.address) + ":" + meaning.cardTexts[0] + "," +
               meaning.cardTexts[1] + "," + meaning.cardTexts[2] + "," + meaning.cardTexts[3];
    }
    return "?";
}

struct StreamCase {
    const char* bytes;
    Events framer; // what the window's framer reports
    Events reader; // what the length-cutting reader reports
};

inline const std::vector<StreamCase>& ReplyStreamCases() {
    static const std::vector<StreamCase> cases = {
        {"68 04 07 05 10", {"addr=5"}, {"addr=5"}},
        {"68 04 07 05 11", {"checksum"}, {"checksum"}},
        {"68 04 02 FF 05", {"written"}, {"written"}},
        {"68 04 02 00 06", {"other"}, {"other"}},
        {"68 07 12 AB CD EF 01 81", {"card=18:ab,cd,ef,01"}, {"card=18:ab,cd,ef,01"}},
        {"68 07 00 0A FF 00 10 20", {"card=0:0a,ff,00,10"}, {"card=0:0a,ff,00,10"}},
        // A length byte other than 4 or 7 drops the start; what follows waits for 68.
        {"68 05 04 07 05 10", {}, {}},
        {"68 05 04 07 05 10 68 04 07 05 10", {"addr=5"}, {"addr=5"}},
        // A 68 inside a card frame: the framer restarts there; the reader reads the
        // whole candidate, finds its checksum wrong and then tries that 68.
        {"68 07 12 AB 68 EF 01 81", {}, {"checksum"}},
        {"68 07 12 AB 68 04 07 05 10", {"addr=5"}, {"checksum", "addr=5"}},
        {"00 FF 68 04 07 05 10", {"addr=5"}, {"addr=5"}},
        {"68 04 07 05 10 68 04 07 09 14", {"addr=5", "addr=9"}, {"addr=5", "addr=9"}},
        // Bytes after a completed frame are ignored until the next start.
        {"68 04 07 05 10 04 07 06 11", {"addr=5"}, {"addr=5"}},
        {"68 04 07 05 11 07 05 10", {"checksum"}, {"checksum"}},
        {"04 07 05 10", {}, {}},
        {"68 68 68 04 07 05 10", {"addr=5"}, {"addr=5"}},
        // Replies holding 0x68: address 93 (its checksum is 68), address 104, a card
        // byte 68 and a card whose checksum is 68. Only the reader can read them.
        {"68 04 07 5D 68", {}, {"addr=93"}},
        {"68 04 07 68 73", {}, {"addr=104"}},
        {"68 07 05 68 34 56 78 76", {}, {"card=5:68,34,56,78"}},
        {"68 07 00 00 00 00 61 68", {}, {"card=0:00,00,00,61"}},
        // A stray start and length before a reply: the reader's candidate fails and
        // it finds the reply inside; with a stray 68 07 it needs one more byte.
        {"68 04 68 04 07 05 10", {"addr=5"}, {"checksum", "addr=5"}},
        {"68 07 68 04 07 05 10", {"addr=5"}, {}},
        {"68 07 68 04 07 05 10 00", {"addr=5"}, {"checksum", "addr=5"}},
    };
    return cases;
}

// Several replies with noise, a bad frame, a dropped start and an unknown
// short reply: both readers report the same.
inline constexpr const char* NOISY_STREAM =
    "00 FF 68 04 07 05 10 55 68 07 12 AB CD EF 01 81 68 04 07 05 11 "
    "68 05 33 68 04 02 FF 05 68 04 09 01 0E 68 04 07 FE 09";
inline const Events NOISY_EVENTS = {
    "addr=5", "card=18:ab,cd,ef,01", "checksum", "written", "other", "addr=254"};

// 16 bytes, short enough to try all 2^15 ways of cutting it into chunks.
inline constexpr const char* SHORT_STREAM = "00 68 04 07 05 10 68 07 12 AB CD EF 01 81 68 04";
inline const Events SHORT_EVENTS = {"addr=5", "card=18:ab,cd,ef,01"};

// Log: a reader with Feed(span) that writes its reports into events.
// Hands a fresh Log the stream in three chunks, for every pair of cut points.
template <class Log> void ExpectSameInEveryThreeWaySplit(const char* text, const Events& expected) {
    const ByteVector stream = Hex(text);
    const std::span<const Byte> all(stream);
    for (std::size_t i = 0; i <= all.size(); ++i) {
        for (std::size_t j = i; j <= all.size(); ++j) {
            Log log;
            log.Feed(all.subspan(0, i));
            log.Feed(all.subspan(i, j - i));
            log.Feed(all.subspan(j));
            ASSERT_EQ(log.events, expected) << text << " split at " << i << ", " << j;
        }
    }
}

// Every way to cut the stream into chunks: bit k of the mask cuts after byte k.
template <class Log> void ExpectSameInEverySplit(const char* text, const Events& expected) {
    const ByteVector stream = Hex(text);
    const std::size_t cuts = stream.size() - 1;
    for (unsigned mask = 0; mask < (1u << cuts); ++mask) {
        Log log;
        std::size_t begin = 0;
        for (std::size_t k = 0; k < cuts; ++k) {
            if (mask & (1u << k)) {
                log.Feed(std::span<const Byte>(stream).subspan(begin, k + 1 - begin));
                begin = k + 1;
            }
        }
        log.Feed(std::span<const Byte>(stream).subspan(begin));
        ASSERT_EQ(log.events, expected) << text << " mask " << mask;
    }
}
