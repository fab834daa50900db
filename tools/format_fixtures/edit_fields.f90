! Reference editing of single values by the Fortran run-time library.
! Reads lines "DESC VALUE" (DESC an edit descriptor or FREE; VALUE the
! 64-bit pattern of a real in 16 hexadecimal digits, or a decimal integer
! for the I descriptors and FREEI) and writes "DESC VALUE |field|" for each.
program edit_fields
  implicit none
  character(len=64) :: line, desc, value_text
  character(len=200) :: field
  character(len=64) :: layout
  integer(8) :: bits
  integer(4) :: ivalue
  real(8) :: x
  integer :: ios, blank

  do
    read (*, '(A)', iostat=ios) line
    if (ios /= 0) exit
    blank = index(line, ' ')
    desc = line(1:blank - 1)
    value_text = adjustl(line(blank + 1:))
    field = ''
    if (desc == 'FREE') then
      read (value_text, '(Z16)') bits
      x = transfer(bits, 1d0)
      ! List-directed output: one separating blank, then the 25-column field.
      write (field, *) x
      field = field(2:26)
    else if (desc == 'FREEI') then
      read (value_text, *) ivalue
      write (field, *) ivalue
      field = field(2:12)
    else if (desc(1:1) == 'I') then
      read (value_text, *) ivalue
      layout = '(' // trim(desc) // ')'
      write (field, layout) ivalue
    else
      read (value_text, '(Z16)') bits
      x = transfer(bits, 1d0)
      layout = '(' // trim(desc) // ')'
      write (field, layout) x
    end if
    write (*, '(A)') trim(desc) // ' ' // trim(value_text) // ' |' // field(1:width(desc)) // '|'
  end do

contains

  ! Width of the field written for a descriptor.
  integer function width(d)
    character(len=*), intent(in) :: d
    integer :: dot
    if (d == 'FREE') then
      width = 25
    else if (d == 'FREEI') then
      width = 11
    else
      dot = index(d, '.')
      if (dot == 0) dot = len_trim(d) + 1
      read (d(2:dot - 1), *) width
    end if
  end function width

end program edit_fields
