#pragma once

#include "controllers/payment_controller.h"
#include "covers/image_cache.h"
#include "test_probe.h"

// What tests read of production classes beyond their interface; each class
// names it its friend.
struct TestProbe
{
    // Requests handed to the network manager, whether its HTTP cache or the server answers them.
    static int requestsStarted(const ImageCache &cache) { return cache.m_requestsStarted; }
    // Covers the HTTP cache answered: fresh, or confirmed by a 304.
    static int fromCache(const ImageCache &cache) { return cache.m_fromCache; }
    // Drops the app-wide cache and its downloads; the next instance() starts with nothing in memory.
    static void resetImageCache() { ImageCache::resetInstance(); }
    static bool hasKeyPair(const PaymentController &payment) { return payment.m_keys.has_value(); }
};
