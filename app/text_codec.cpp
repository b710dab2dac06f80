/*
 * Turns typed names into stored bytes and stored content into text, trying UTF-8 first for content
 * and falling back to Latin-1 when the decoder reports an error.
 */
#include "app/text_codec.h"

#include <QList>
#include <QStringDecoder>

#include "model/latin1.h"

std::string NameBytes(const QString& text) {
    std::string bytes;
    // Going by code points makes a surrogate pair one byte, not two.
    for (const uint c : text.toUcs4()) bytes.push_back(Latin1Byte(c));
    return bytes;
}

QString ContentText(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}
