#pragma once

#include "controllers/payment_controller.h"
#include "test_probe.h"
#include "widgets/image_cache.h"

// What tests read of production classes beyond their interface; each class
// names it its friend.
struct TestProbe
{
    static int downloadsStarted(const ImageCache &cache) { return cache.m_downloadsStarted; }
    static int peakDownloads(const ImageCache &cache) { return cache.m_peak; }
    // Drops the app-wide cache; the next instance() starts afresh from disk.
    static void resetImageCache() { ImageCache::resetInstance(); }
    static bool hasKeyPair(const PaymentController &payment) { return payment.m_keys.has_value(); }
};
