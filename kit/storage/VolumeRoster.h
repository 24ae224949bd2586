// The mounted volumes, each device once, in the mount table's order.
#pragma once

#include <vector>

#include <sys/types.h>

#include "SupportDefs.h"

class BVolume;

class BVolumeRoster {
public:
	BVolumeRoster();
	~BVolumeRoster();

	// B_BAD_VALUE after the last volume. The list is read at the first call
	// after construction or Rewind.
	status_t GetNextVolume(BVolume* volume);
	void Rewind();
	// The volume that holds "/".
	status_t GetBootVolume(BVolume* volume);

private:
	std::vector<dev_t> fDevices;
	size_t fIndex;
	bool fLoaded;
};
