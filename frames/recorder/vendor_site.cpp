#include "frames/recorder/vendor_site.h"

#include "engine/record/recorder_settings.h"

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
