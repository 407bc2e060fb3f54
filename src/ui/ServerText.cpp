#include "ui/ServerText.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace zozevor {

QString DecodeServerText(std::string_view bytes) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(view);
    // Servers send names in whatever 8-bit code page they use; Latin-1 keeps every byte visible.
    if (utf8.hasError())
        return QString::fromLatin1(view);
    return text;
}

} // namespace zozevor
