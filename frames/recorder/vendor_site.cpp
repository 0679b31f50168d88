#include "frames/recorder/vendor_site.h"

#include "engine/record/recorder_settings.h"
#include "ui/error_dlg.h"

namespace {
constexpr const char* kDefaultVendorSite = "https://www.velquin.example";
}

QString VendorSite() {
    QString site = ReadSetting(QLatin1String(kSectionOption), QStringLiteral("VendorSite"),
                               QLatin1String(kDefaultVendorSite))
                       .trimmed();
    while (site.endsWith(u'/')) site.chop(1);
    return site.isEmpty() ? QLatin1String(kDefaultVendorSite) : site;
}

QString VendorPage(const QString& path) {
    return VendorSite() + path;
}

QString SupportAddress() {
    const QString address =
        ReadSetting(QLatin1String(kSectionOption), QStringLiteral("SupportAddress"),
                    QLatin1String(kDefaultSupportAddress))
            .trimmed();
    return address.isEmpty() ? QLatin1String(kDefaultSupportAddress) : address;
}
