#include "engine/record/description_lines.h"

QString DescriptionForEditing(const QString& stored) {
    QString text = stored;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QString DescriptionForStoring(const QString& edited) {
    QString text;
    text.reserve(edited.size() + edited.size() / 8);
    for (qsizetype i = 0; i < edited.size(); ++i) {
        const QChar c = edited[i];
        if (c == u'\r') {
            if (i + 1 < edited.size() && edited[i + 1] == u'\n') ++i;
            text += QLatin1String("\r\n");
        } else if (c == u'\n') {
            text += QLatin1String("\r\n");
        } else {
            text += c;
        }
    }
    return text;
}
