#pragma once

#include <QString>

// The vendor's web site: setting VendorSite of section Option, else the
// built-in address. No trailing slash.
QString VendorSite();

// A page of the vendor's site ("/help-Orrindel.html").
QString VendorPage(const QString& path);

// The vendor's support e-mail address, which the error report of a crashed
// run asks the user to send it to: setting SupportAddress of section
// Option, else the built-in address.
QString SupportAddress();
