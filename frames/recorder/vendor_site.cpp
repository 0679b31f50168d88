#include "frames/recorder/vendor_site.h"

#include "engine/record/recorder_settings.h"
#include "ui/error_dlg.h"

QString SupportAddress() {
    const QString address =
        ReadSetting(QLatin1String(kSectionOption), QStringLiteral("SupportAddress"),
                    QLatin1String(kDefaultSupportAddress))
            .trimmed();
    return address.isEmpty() ? QLatin1String(kDefaultSupportAddress) : address;
}
