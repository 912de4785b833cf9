// The line-settings text: any text is either refused with the control's own
// error or gives settings that a serial line can carry.
#include "FuzzCheck.h"
#include "serial/CommError.h"
#include "serial/LineSettings.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const CLineSettings settings = CLineSettings::Parse(text);
        FUZZ_CHECK(settings.nBaud > 0);
        FUZZ_CHECK(settings.dataBits >= QSerialPort::Data5 &&
                   settings.dataBits <= QSerialPort::Data8);
        FUZZ_CHECK(settings.stopBits != QSerialPort::OneAndHalfStop ||
                   settings.dataBits == QSerialPort::Data5);
        const CLineSettings again = CLineSettings::Parse(text);
        FUZZ_CHECK(again.nBaud == settings.nBaud && again.parity == settings.parity &&
                   again.dataBits == settings.dataBits && again.stopBits == settings.stopBits);
    } catch (const CCommError& error) {
        FUZZ_CHECK(!error.Text().isEmpty());
    }
    return 0;
}
