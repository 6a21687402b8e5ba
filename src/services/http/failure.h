#pragma once

// The failures that travel from the service clients to their callers.

// The server could not be reached (no network, host unknown, connection refused).
struct NetworkFailure
{
};
