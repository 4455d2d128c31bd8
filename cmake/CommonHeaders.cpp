// The common precompiled header is made with this file
// (CommonHeaders.cmake); it has no code of its own.
