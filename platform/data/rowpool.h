#pragma once

namespace data {

// Row stores keep up to 32 MB of the chunks they let go for the next rows a store takes in.
// This frees them, so that what the heap holds is what the rows in use take.
void dropPooledRowChunks();

}  // namespace data
