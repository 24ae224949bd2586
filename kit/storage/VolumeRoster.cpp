/*
 * Walks the mounted volumes using a list of device numbers taken from the mount table. Each step
 * looks the device up afresh through BVolume::SetTo.
 */
#include "VolumeRoster.h"

#include <sys/stat.h>

#include <algorithm>

#include "MountTable.h"
#include "Volume.h"

BVolumeRoster::BVolumeRoster() : fIndex(0), fLoaded(false) {}

BVolumeRoster::~BVolumeRoster() {}

status_t BVolumeRoster::GetNextVolume(BVolume* volume)
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	if (!fLoaded) {
		fDevices.clear();
		for (const kit_private::MountEntry& mount : kit_private::read_mount_table()) {
			// A device mounted in several places keeps only its first position.
			if (std::find(fDevices.begin(), fDevices.end(), mount.device) == fDevices.end())
				fDevices.push_back(mount.device);
		}
		fIndex = 0;
		fLoaded = true;
	}
	// A volume unmounted since the list was read is passed over.
	while (fIndex < fDevices.size()) {
		// The index moves on even when SetTo fails, so a vanished device cannot stall the loop.
		if (volume->SetTo(fDevices[fIndex++]) == B_OK)
			return B_OK;
	}
	return B_BAD_VALUE;
}

void BVolumeRoster::Rewind()
{
	fLoaded = false;
	fIndex = 0;
}

status_t BVolumeRoster::GetBootVolume(BVolume* volume)
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	struct stat root;
	if (stat("/", &root) != 0)
		return status_from_errno();
	return volume->SetTo(root.st_dev);
}
