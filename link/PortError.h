#pragma once

#include <QSerialPort>
#include <stdexcept>
#include <string>

namespace kvx {

// A serial port failed while the code that raised this used it.
class EComPortError : public std::runtime_error {
public:
    EComPortError(QSerialPort::SerialPortError kind, qint64 systemCode, const std::string& what)
        : std::runtime_error(what), Kind(kind), SystemCode(systemCode) {}

    QSerialPort::SerialPortError Kind;
    qint64 SystemCode;  // 0 when the system gave none
};

}  // namespace kvx
