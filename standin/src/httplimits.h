#pragma once
#include <QtGlobal>

// What one server accepts from its clients. Every limit has an answer: a
// request past a size limit gets 413 or 431, a head or a body that does not
// arrive in time 408, a connection past the cap either takes the place of
// the stalest idle or slow one or gets 503.
struct HttpLimits
{
    int maxConnections = 256; // open connections per server
    qint64 maxBodyBytes = 1024 * 1024; // a request body (forms are a few kB)
    int maxHeaderBytes = 32 * 1024; // request line and headers together
    int maxRequestLineBytes = 8 * 1024; // the request line alone (414 past it)
    int maxHeaderCount = 100;
    int idleTimeoutMs = 30000; // no byte while waiting for a request or a body
    int headerTimeoutMs = 10000; // from a request's first byte to its blank line
    // A TLS handshake takes a few round trips; one that has not ended by then
    // is closed.
    int handshakeTimeoutMs = 2000;
    int maxHandshakes = 64; // TLS handshakes in progress, apart from maxConnections
    // From the end of the head to the body's last byte. The stand-in's bodies
    // are forms of a few kB, seconds even on a poor mobile line; this leaves
    // room for a much larger one.
    int bodyTimeoutMs = 60000;
    // Past a grace, a body that comes slower than this (bytes per second) is
    // judged slow, whatever length it announces: a client sends its form in
    // one go, not a byte at a time.
    int minBodyRate = 1024;
    int lingerMs = 2000; // reading what a refused client still sends
};
