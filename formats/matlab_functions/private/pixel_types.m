function types = pixel_types()
  % A channel's sample type: row 1 as halfinfo and halfsave name it, row 2
  % as MATLAB's exrwrite ('OutputType') and exrinfo ('ChannelInfo') do.
  types = {'half', 'float', 'uint'; 'half', 'single', 'uint32'};
end
