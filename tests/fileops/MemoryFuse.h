// A small real file system for tests: one flat directory kept in memory,
// served over /dev/fuse by a thread of the test. It does what such a file
// system may do and nothing more: no unnamed files (O_TMPFILE), no extended
// attributes, no copy_file_range, no subdirectories. Mounting needs root.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Turns requests read from the FUSE device into changes on a map from file name to node, and
// writes the answers back. The constructor mounts and starts a thread running _Serve, which passes
// each request to _Handle; that answers through _Reply, mostly after finding the node by inode
// number or by name. The server thread and the test's calls share the files, the refused codes and
// the planned close failure, all under fLock. The destructor must unmount before it joins, as the
// thread ends only when reading the device fails.
class MemoryFuse {
public:
	// Mounts on the directory at path; Mounted() says whether it took.
	explicit MemoryFuse(const std::string& path) : fPath(path)
	{
		fDevice = open("/dev/fuse", O_RDWR | O_CLOEXEC);
		if (fDevice < 0)
			return;
		// The kernel reads rootmode as octal, so 40000 is a directory. With default_permissions
		// the kernel checks owner and mode bits itself, so no handler here does; allow_other
		// admits users other than the one who mounted.
		std::string options = "fd=" + std::to_string(fDevice)
			+ ",rootmode=40000,user_id=0,group_id=0,default_permissions,allow_other";
		if (mount("vanto-memory", path.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str())
			!= 0) {
			close(fDevice);
			fDevice = -1;
			return;
		}
		fMounted = true;
		// Started only after a successful mount, so a failed constructor leaves no thread to join
		// and no open descriptor.
		fServer = std::thread([this] { _Serve(); });
	}
	~MemoryFuse()
	{
		// MNT_DETACH takes the mount out of the tree even while it is busy. The server's read
		// fails once its last user is gone, so the join waits for files still open on it; the
		// device is closed after that.
		if (fMounted)
			umount2(fPath.c_str(), MNT_DETACH);
		if (fServer.joinable())
			fServer.join();
		if (fDevice >= 0)
			close(fDevice);
	}
	bool Mounted() const { return fMounted; }

	// The operations asked for that the file system does not have, by code.
	std::vector<uint32_t> Refused()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fRefused;
	}

	// The next close of a file (FLUSH) fails with error, and while it runs
	// another program's file holding data takes name: what held it moves
	// to aside.
	void FailNextClose(int error, const std::string& name, const std::string& aside,
		const std::string& data)
	{
		// The plan is kept until a FLUSH uses it up; a second call before then replaces the first.
		std::lock_guard<std::mutex> guard(fLock);
		fFlushError = error;
		fFlushName = name;
		fFlushAside = aside;
		fFlushData = data;
	}

private:
	struct Node {
		uint64_t ino = 0;
		uint32_t mode = 0;
		uint32_t uid = 0, gid = 0;
		std::string data;
		uint64_t atime = 0, mtime = 0, ctime = 0;
		uint32_t atimensec = 0, mtimensec = 0, ctimensec = 0;
	};

	void _Serve()
	{
		// The kernel refuses reads into a buffer below its minimum. The extra 1 MiB leaves ample
		// room for the largest write agreed in FUSE_INIT, 131072 bytes, plus headers.
		std::vector<char> buffer(FUSE_MIN_READ_BUFFER + (1 << 20));
		for (;;) {
			ssize_t got = read(fDevice, buffer.data(), buffer.size());
			if (got < 0 && (errno == EINTR || errno == EAGAIN))
				continue;
			// The cast keeps the comparison signed: a failed read gives -1, which as an unsigned
			// number would pass for a long request.
			if (got < (ssize_t)sizeof(fuse_in_header))
				return;   // unmounted
			const fuse_in_header* in = (const fuse_in_header*)buffer.data();
			_Handle(in, buffer.data() + sizeof(fuse_in_header));
		}
	}

	// Header and body go out in one write, because the device takes each write as one whole
	// answer. The kernel matches it to its request by unique and expects the error negated, so
	// ENOENT is sent as -ENOENT.
	void _Reply(const fuse_in_header* in, int error, const void* body = nullptr, size_t size = 0)
	{
		std::vector<char> out(sizeof(fuse_out_header) + size);
		fuse_out_header header = {};
		header.len = (uint32_t)out.size();
		header.error = -error;
		header.unique = in->unique;
		memcpy(out.data(), &header, sizeof(header));
		if (size > 0)
			memcpy(out.data() + sizeof(header), body, size);
		if (write(fDevice, out.data(), out.size()) < 0) {
			// the request was interrupted: nothing to do
		}
	}

	static void _Fill(const Node& node, fuse_attr* attr)
	{
		*attr = {};
		attr->ino = node.ino;
		attr->mode = node.mode;
		attr->nlink = S_ISDIR(node.mode) ? 2 : 1;
		attr->uid = node.uid;
		attr->gid = node.gid;
		attr->size = node.data.size();
		// Rounded up to units of 512 bytes: 1000 bytes give (1000 + 511) / 512 = 2.
		attr->blocks = (node.data.size() + 511) / 512;
		attr->blksize = 4096;
		attr->atime = node.atime;
		attr->mtime = node.mtime;
		attr->ctime = node.ctime;
		attr->atimensec = node.atimensec;
		attr->mtimensec = node.mtimensec;
		attr->ctimensec = node.ctimensec;
	}

	void _Entry(const fuse_in_header* in, const Node& node)
	{
		// The validity times stay zero, so the kernel does not rely on a cached name or attributes
		// but asks again. A name that changes hands in FUSE_FLUSH is therefore noticed.
		fuse_entry_out entry = {};
		entry.nodeid = node.ino;
		_Fill(node, &entry.attr);
		_Reply(in, 0, &entry, sizeof(entry));
	}

	// The pointer leads into fRoot or the map, so it holds only under fLock and until that entry
	// is erased.
	Node* _Find(uint64_t ino)
	{
		if (ino == FUSE_ROOT_ID)
			return &fRoot;
		for (auto& [name, node] : fFiles)
			if (node.ino == ino)
				return &node;
		return nullptr;
	}

	// Holds fLock for the whole request, reply included, so the test never sees one half done.
	void _Handle(const fuse_in_header* in, const char* body)
	{
		std::lock_guard<std::mutex> guard(fLock);
		switch (in->opcode) {
			case FUSE_INIT: {
				fuse_init_out init = {};
				init.major = FUSE_KERNEL_VERSION;
				init.minor = FUSE_KERNEL_MINOR_VERSION;
				init.max_readahead = 1 << 16;
				init.max_write = 1 << 17;
				init.time_gran = 1;
				init.max_pages = 32;
				_Reply(in, 0, &init, sizeof(init));
				return;
			}
			case FUSE_LOOKUP: {
				auto found = fFiles.find(body);
				if (in->nodeid != FUSE_ROOT_ID || found == fFiles.end())
					return _Reply(in, ENOENT);
				return _Entry(in, found->second);
			}
			case FUSE_GETATTR:
			case FUSE_SETATTR: {
				Node* node = _Find(in->nodeid);
				if (node == nullptr)
					return _Reply(in, ENOENT);
				if (in->opcode == FUSE_SETATTR)
					_Set(node, (const fuse_setattr_in*)body);
				fuse_attr_out attr = {};
				_Fill(*node, &attr.attr);
				return _Reply(in, 0, &attr, sizeof(attr));
			}
			case FUSE_CREATE: {
				const fuse_create_in* create = (const fuse_create_in*)body;
				std::string name = body + sizeof(fuse_create_in);
				if (fFiles.count(name) != 0)
					return _Reply(in, EEXIST);
				Node node;
				node.ino = fNext++;
				// A mode of 0666 with a umask of 022 is stored as 0644.
				node.mode = S_IFREG | (create->mode & 07777 & ~create->umask);
				node.uid = in->uid;
				node.gid = in->gid;
				fFiles[name] = node;
				// The answer to a create is these two structures back to back, in this order.
				struct {
					fuse_entry_out entry;
					fuse_open_out open;
				} reply = {};
				reply.entry.nodeid = node.ino;
				_Fill(node, &reply.entry.attr);
				reply.open.fh = node.ino;
				return _Reply(in, 0, &reply, sizeof(reply));
			}
			case FUSE_OPEN:
			case FUSE_OPENDIR: {
				fuse_open_out open = {};
				// The handle is only the inode number; reads and writes go by nodeid and don't
				// look at it.
				open.fh = in->nodeid;
				return _Reply(in, 0, &open, sizeof(open));
			}
			case FUSE_READ: {
				const fuse_read_in* read = (const fuse_read_in*)body;
				Node* node = _Find(in->nodeid);
				if (node == nullptr)
					return _Reply(in, ENOENT);
				// An offset past the end is cut to the size, giving an empty answer, which means
				// end of file. With 10 bytes, a read of 4096 at 8 returns 2.
				size_t at = std::min((size_t)read->offset, node->data.size());
				size_t count = std::min((size_t)read->size, node->data.size() - at);
				return _Reply(in, 0, node->data.data() + at, count);
			}
			case FUSE_WRITE: {
				const fuse_write_in* write = (const fuse_write_in*)body;
				Node* node = _Find(in->nodeid);
				if (node == nullptr)
					return _Reply(in, ENOENT);
				const char* data = body + sizeof(fuse_write_in);
				// A write beyond the end fills the gap with zeros: 5 bytes at offset 10 of a
				// 4-byte file make it 15 long, with bytes 4 to 9 zero.
				if (node->data.size() < write->offset + write->size)
					node->data.resize(write->offset + write->size);
				memcpy(node->data.data() + write->offset, data, write->size);
				fuse_write_out out = {};
				out.size = write->size;
				return _Reply(in, 0, &out, sizeof(out));
			}
			case FUSE_READDIR: {
				const fuse_read_in* read = (const fuse_read_in*)body;
				std::vector<char> out;
				uint64_t index = 0;
				for (auto& [name, node] : fFiles) {
					// The offset is the number of entries already given. With three files, offset
					// 2 skips two and returns the third with off 3; offset 3 then gives an empty
					// answer, the end of the listing.
					if (++index <= read->offset)
						continue;
					size_t size = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + name.size());
					if (out.size() + size > read->size)
						break;
					std::vector<char> entry(size, '\0');
					fuse_dirent* dirent = (fuse_dirent*)entry.data();
					dirent->ino = node.ino;
					dirent->off = index;
					dirent->namelen = (uint32_t)name.size();
					dirent->type = DT_REG;
					memcpy(dirent->name, name.data(), name.size());
					out.insert(out.end(), entry.begin(), entry.end());
				}
				return _Reply(in, 0, out.data(), out.size());
			}
			case FUSE_UNLINK: {
				if (fFiles.erase(body) == 0)
					return _Reply(in, ENOENT);
				return _Reply(in, 0);
			}
			case FUSE_RENAME2: {
				const fuse_rename2_in* rename = (const fuse_rename2_in*)body;
				std::string from = body + sizeof(fuse_rename2_in);
				// The two names follow the structure, each ending in a zero byte, hence the 1.
				std::string to = body + sizeof(fuse_rename2_in) + from.size() + 1;
				if ((rename->flags & ~RENAME_NOREPLACE) != 0)
					return _Reply(in, EINVAL);
				auto found = fFiles.find(from);
				if (found == fFiles.end())
					return _Reply(in, ENOENT);
				if (fFiles.count(to) != 0) {
					if ((rename->flags & RENAME_NOREPLACE) != 0)
						return _Reply(in, EEXIST);
					fFiles.erase(to);
				}
				// Copied before the erase destroys it; the inode number goes along, so open
				// descriptors still reach the file under its new name.
				Node node = found->second;
				fFiles.erase(found);
				fFiles[to] = node;
				return _Reply(in, 0);
			}
			case FUSE_STATFS: {
				fuse_statfs_out statfs = {};
				statfs.st.blocks = statfs.st.bfree = statfs.st.bavail = 1 << 20;
				statfs.st.files = statfs.st.ffree = 1 << 20;
				statfs.st.bsize = statfs.st.frsize = 4096;
				statfs.st.namelen = 255;
				return _Reply(in, 0, &statfs, sizeof(statfs));
			}
			case FUSE_FLUSH:
				if (fFlushError != 0) {
					auto found = fFiles.find(fFlushName);
					if (found != fFiles.end()) {
						// The node keeps its inode number under the aside name, so the descriptor
						// being closed still means the old file. The newcomer inherits mode and
						// owner but gets a fresh number. If the name isn't there, only the error
						// is returned.
						fFiles[fFlushAside] = found->second;
						Node theirs = found->second;
						theirs.ino = fNext++;
						theirs.data = fFlushData;
						found->second = theirs;
					}
					int error = fFlushError;
					// Cleared first, so just one close fails.
					fFlushError = 0;
					return _Reply(in, error);
				}
				return _Reply(in, 0);
			case FUSE_RELEASE:
			case FUSE_RELEASEDIR:
			case FUSE_FSYNC:
			case FUSE_ACCESS: return _Reply(in, 0);
			case FUSE_FORGET:
			case FUSE_BATCH_FORGET:
			case FUSE_INTERRUPT: return;   // no answer
			// ENOSYS tells the kernel that the operation does not exist; for many operations it
			// then stops asking, so a code may be recorded once for several attempts.
			default: fRefused.push_back(in->opcode); return _Reply(in, ENOSYS);
		}
	}

	static Node _Root()
	{
		Node root;
		root.ino = FUSE_ROOT_ID;
		root.mode = S_IFDIR | 0755;
		return root;
	}

	// Changes only the fields flagged in valid. The file type bits survive a mode change, and a
	// new size cuts the data or extends it with zeros.
	static void _Set(Node* node, const fuse_setattr_in* set)
	{
		if (set->valid & FATTR_MODE)
			node->mode = (node->mode & S_IFMT) | (set->mode & 07777);
		if (set->valid & FATTR_UID)
			node->uid = set->uid;
		if (set->valid & FATTR_GID)
			node->gid = set->gid;
		if (set->valid & FATTR_SIZE)
			node->data.resize(set->size);
		if (set->valid & FATTR_ATIME) {
			node->atime = set->atime;
			node->atimensec = set->atimensec;
		}
		if (set->valid & FATTR_MTIME) {
			node->mtime = set->mtime;
			node->mtimensec = set->mtimensec;
		}
	}

	std::string fPath;
	int fDevice = -1;
	bool fMounted = false;
	std::thread fServer;
	std::mutex fLock;
	Node fRoot = _Root();
	std::map<std::string, Node> fFiles;
	// Starts after the root's number, 1, and only grows, so a deleted file's number is not given
	// to another.
	uint64_t fNext = 2;
	std::vector<uint32_t> fRefused;
	int fFlushError = 0;
	std::string fFlushName, fFlushAside, fFlushData;
};
