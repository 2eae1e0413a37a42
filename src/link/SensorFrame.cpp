/*
 * Encodes the sensor's frames and stores the payload of a checksum-verified reply in the shared
 * tables. Encode lays out the header, the payload words (low byte first), the checksum and the end
 * byte. EncodeRequest takes the payload of the two write commands from the tables. DecodeReply
 * sends a reply by its command byte into SetupWords, InfoWords or StatusWords, or to the sample
 * hook.
 */
#include "link/SensorFrame.h"

namespace {
// Reads the wire word as two's complement: 0xFFFE becomes -2, where ZeroExtend gives 65534.
int32_t SignExtend(uint16_t w) {
    return static_cast<int16_t>(w);
}
int32_t ZeroExtend(uint16_t w) {
    return w;
}
} // namespace

uint8_t SensorFrame::Checksum(const uint8_t* frame, int length) noexcept {
    uint8_t x = 0;
    // Bytes 1..length-3 cover length, address, command and payload, leaving out the start byte,
    // checksum and end byte. For a 6-byte frame that is bytes 1 to 3.
    for (int i = 1; i <= length - 3; ++i)
        x ^= frame[i];
    return x;
}

int SensorFrame::Encode(uint8_t command, const Payload* payload, uint8_t* out) noexcept {
    const int length = payload != nullptr ? LongLength : ShortLength;
    out[0] = StartByte;
    out[1] = static_cast<uint8_t>(length);
    out[2] = Address;
    out[3] = command;
    if (payload != nullptr) {
        for (int k = 0; k < PayloadWords; ++k) {
            const uint16_t v = (*payload)[static_cast<size_t>(k)];
            out[4 + 2 * k] = static_cast<uint8_t>(v & 0xFFu);
            out[5 + 2 * k] = static_cast<uint8_t>(v >> 8);
        }
    }
    // Computed after the payload is written, because the checksum covers it.
    out[length - 2] = Checksum(out, length);
    out[length - 1] = EndByte;
    return length;
}

int SensorFrame::EncodeRequest(uint8_t command, const SensorTables& tables, uint8_t* out) noexcept {
    if (RequestLength(command) != LongLength)
        return Encode(command, nullptr, out);
    const Word* source =
        command == CmdWriteSetup ? tables.SetupWords.data() : tables.InfoWords.data();
    Payload payload{};
    // A word of 0x12345 is sent as 0x2345.
    for (int k = 0; k < PayloadWords; ++k) // the upper 16 bits are dropped unchecked
        payload[static_cast<size_t>(k)] = static_cast<uint16_t>(source[k].Get() & 0xFFFF);
    return Encode(command, &payload, out);
}

void SensorFrame::DecodeReply(const uint8_t* frame, int length, SensorTables& tables,
                              ReplyHooks* hooks) noexcept {
    if (length < LongLength)
        return; // acknowledgements carry no payload
    switch (frame[3]) {
    case CmdReadSetup:
    case CmdReadBack: {
        // A 0x11 reply fills the read-back image at 16..31. Only a 0x10 reply fills 0..15 and
        // raises SetupReceived.
        const int base = frame[3] == CmdReadSetup ? 0 : SensorTables::ParamCount;
        for (int k = 0; k < PayloadWords; ++k) {
            const uint16_t w = PayloadWord(frame, k);
            // Only payload words 0 and 1 are signed.
            tables.SetupWords[base + k] = k < 2 ? SignExtend(w) : ZeroExtend(w);
        }
        if (frame[3] == CmdReadSetup)
            tables.SetupReceived = 1;
        break;
    }
    case CmdReadInfo:
        for (int k = 0; k < PayloadWords; ++k)
            tables.InfoWords[k] = ZeroExtend(PayloadWord(frame, k));
        // With no hooks the flag is always raised.
        if (!(hooks && hooks->SerialNumberWindowVisible()))
            tables.InfoReceived = 1;
        break;
    case CmdReadStatus:
        for (int k = 0; k < PayloadWords; ++k) {
            const uint16_t w = PayloadWord(frame, k);
            tables.StatusWords[k] = (k == 10 || k == 11) ? SignExtend(w) : ZeroExtend(w);
        }
        break;
    case CmdSample:
        if (hooks) {
            std::array<int32_t, 4> words{};
            for (int k = 0; k < 4; ++k)
                words[static_cast<size_t>(k)] = ZeroExtend(PayloadWord(frame, k));
            hooks->SampleReceived(words);
        }
        break;
    default:
        break; // acknowledgements and unknown codes store nothing
    }
}
