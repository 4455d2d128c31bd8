#pragma once

#include <QString>
#include <QUrl>

// Which addresses are the provider's own site: https pages whose host lies
// under the provider's registered domain. The avatar loader also takes the
// domain itself, where the site serves pictures; the web bridge answers
// only pages with at least one label in front of it, so a page on the bare
// domain gets no say in the launcher.
namespace ProviderSite {

enum class BareDomain { Included, Excluded };

// Case is ignored; port, path, query and fragment play no part. An empty
// domain contains nothing.
bool contains(const QUrl &url, const QString &domain, BareDomain bareDomain);

} // namespace ProviderSite
