#pragma once
// The texts of an advisory's detail page: status label, asset lines, score chips,
// reference titles and the buttons its status offers.

#include <string>
#include <vector>

#include "radar/data/models.h"

namespace radar {

// "Open", "Acknowledged", "Snoozed until " + date (or "Snoozed"), "Resolved".
std::string statusLabel(const Item& item);
// Component, installed version, then the fixed version or that none exists yet.
std::string assetLine(const AffectedAsset& asset);
// The CVE ids, the aliases not among them, then CVSS and EPSS; empty: no scores block.
std::vector<std::string> scoreChips(const ItemDetail& detail);
// The reference's host, or the reference itself when it has none.
std::string referenceTitle(const std::string& reference);

// The keys of the action bar's buttons for `status`, in bar order.
std::vector<std::string> detailActions(ItemStatus status);

// A detail built from a feed row alone, for showing before (or without) the server's.
ItemDetail placeholderDetail(const Item& item);

}  // namespace radar
