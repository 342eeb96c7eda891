#pragma once

// The entry kind of an item of the product's directory abstraction.
//
// Bands: values below 128 are file kinds; 128 and above are containers, except 150, 151
// and 155, which are never expanded and count as files; 129..137 are drives.
enum file_type : int {
    ft_file = 0,
    ft_symlink_file = 5,
    ft_directory = 128,
    ft_drive_floppy = 129,
    ft_drive_removable = 130,
    ft_drive_fixed = 131,          // the one drive kind whose size is meaningful
    ft_drive_network = 132,
    ft_drive_optical = 133,
    ft_drive_ram = 136,
    ft_drive_other = 137,
    ft_computer = 138,             // the root that holds the drives
    ft_network = 139,              // the network root
    ft_home = 147,
    ft_desktop = 148,
    ft_mount_point = 150,
    ft_symlink_directory = 151,
    ft_unexpandable = 155,
};

constexpr bool IsDirectoryType(int type) { return type >= 128 && type != 150 && type != 151 && type != 155; }
constexpr bool IsDriveType(int type) { return type >= 129 && type <= 137; }
